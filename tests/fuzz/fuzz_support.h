// Shared by the fuzz targets, built either for libFuzzer (clang) or for the
// replay driver that runs the corpus in the ordinary test build.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A broken promise of the code under test: reported, then the process aborts
// so that libFuzzer keeps the input.
[[noreturn]] void fuzz_fail(const char* what, const char* file, int line);
#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : fuzz_fail(#condition, __FILE__, __LINE__))

// Frees the string pool's texts between inputs where the pool allows it (the
// fuzz build's pool does; the program's own pool keeps them for the run).
// Nothing may point into the pool afterwards.
void fuzz_release_texts();

inline std::string fuzz_text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
