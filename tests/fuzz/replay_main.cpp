// Runs a fuzz target once over every file of the given directories (or the
// given files), the way libFuzzer replays a corpus, with the program's own
// string pool. The first path must hold at least one input; later ones may
// be missing (a target without regressions yet).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"

void fuzz_release_texts() {}  // the program's pool keeps its texts for the run

extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int*, char***);

namespace {
namespace fs = std::filesystem;

std::vector<fs::path> inputs_of(const fs::path& path) {
  std::vector<fs::path> found;
  std::error_code error;
  if (fs::is_regular_file(path, error)) found.push_back(path);
  if (fs::is_directory(path, error))
    for (const auto& entry : fs::recursive_directory_iterator(path, error))
      if (entry.is_regular_file()) found.push_back(entry.path());
  return found;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS [MORE...]\n", argv[0]);
    return 2;
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::size_t total = 0;
  for (int i = 1; i < argc; ++i) {
    std::vector<fs::path> inputs = inputs_of(argv[i]);
    if (i == 1 && inputs.empty()) {
      std::fprintf(stderr, "no inputs in %s\n", argv[i]);
      return 2;
    }
    for (const fs::path& input : inputs) {
      std::ifstream in(input, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ++total;
    }
  }
  std::printf("replayed %zu inputs\n", total);
  return 0;
}
