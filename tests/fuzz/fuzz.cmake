# Fuzz targets, listed in targets.txt. With TARN_FUZZ (clang++ only) each
# becomes a libFuzzer executable fuzz_NAME with AddressSanitizer and UBSan;
# in the test build each becomes a replay driver fuzz_replay_NAME, and CTest
# runs it over the target's corpus and regressions.
set(TARN_FUZZ_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TARN_FUZZ_DIR}/targets.txt)
file(STRINGS ${TARN_FUZZ_DIR}/targets.txt TARN_FUZZ_LINES REGEX "^[a-z]")

# Sets <prefix>_NAME, <prefix>_SOURCE and <prefix>_DEFINE from one line.
function(tarn_fuzz_parse line prefix)
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(GET fields 0 name)
  list(GET fields 1 source)
  list(LENGTH fields count)
  set(define "")
  if(count GREATER 2)
    list(GET fields 2 define)
  endif()
  set(${prefix}_NAME ${name} PARENT_SCOPE)
  set(${prefix}_SOURCE ${TARN_FUZZ_DIR}/${source} PARENT_SCOPE)
  set(${prefix}_DEFINE ${define} PARENT_SCOPE)
endfunction()

if(TARN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TARN_FUZZ needs clang++ (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  set(TARN_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer -g -Wno-unknown-warning-option)
  # The program's code with the fuzz build's pool, which frees between inputs.
  set(TARN_FUZZ_CORE_SOURCES ${TARN_LIB_SOURCES})
  list(FILTER TARN_FUZZ_CORE_SOURCES EXCLUDE REGEX "/src/util/pool\\.cpp$")
  add_library(tarnfuzzcore STATIC ${TARN_FUZZ_CORE_SOURCES} ${TARN_FUZZ_DIR}/fuzz_pool.cpp)
  target_include_directories(tarnfuzzcore PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated ${TARN_FUZZ_DIR}
                             ${CURSES_INCLUDE_DIRS})
  target_compile_options(tarnfuzzcore PUBLIC ${TARN_FUZZ_FLAGS} -fsanitize=fuzzer-no-link)
  target_link_options(tarnfuzzcore PUBLIC -fsanitize=address,undefined)
  target_link_libraries(tarnfuzzcore PUBLIC ${CURSES_LIBRARIES} OpenSSL::SSL OpenSSL::Crypto)
  add_custom_target(fuzzers)
  foreach(line ${TARN_FUZZ_LINES})
    tarn_fuzz_parse("${line}" T)
    add_executable(fuzz_${T_NAME} ${T_SOURCE} ${TARN_FUZZ_DIR}/fuzz_support.cpp)
    target_compile_definitions(fuzz_${T_NAME} PRIVATE ${T_DEFINE})
    target_link_options(fuzz_${T_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${T_NAME} PRIVATE tarnfuzzcore)
    add_dependencies(fuzzers fuzz_${T_NAME})
  endforeach()
elseif(TARN_TESTS)
  foreach(line ${TARN_FUZZ_LINES})
    tarn_fuzz_parse("${line}" T)
    add_executable(fuzz_replay_${T_NAME} ${T_SOURCE} ${TARN_FUZZ_DIR}/fuzz_support.cpp
                   ${TARN_FUZZ_DIR}/replay_main.cpp)
    target_include_directories(fuzz_replay_${T_NAME} PRIVATE ${TARN_FUZZ_DIR})
    target_compile_definitions(fuzz_replay_${T_NAME} PRIVATE ${T_DEFINE})
    target_link_libraries(fuzz_replay_${T_NAME} PRIVATE tarncore)
    add_test(NAME fuzz-replay-${T_NAME}
             COMMAND fuzz_replay_${T_NAME} ${TARN_FUZZ_DIR}/corpus/${T_NAME}
                     ${TARN_FUZZ_DIR}/regressions/${T_NAME})
  endforeach()
endif()
