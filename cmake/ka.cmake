# Helpers shared by every component's CMakeLists.txt.
#
# A component folder holds its sources side by side:
#   *.cpp            the library (or, for a command, everything but main.cpp)
#   *_posix.cpp      built only for POSIX hosts
#   *_windows.cpp    built only for Windows hosts
#   *_test.cpp       GoogleTest tests, one test binary per folder
#   *_fuzz.cpp       libFuzzer targets, one binary per file (KA_FUZZ=ON)
#   *_bench.cpp      Google Benchmark programs, one binary per file (KA_BENCH=ON)
#   main.cpp         the command's entry point (ka_command only)

set(KA_WARNINGS -Wall -Wextra -Wno-unused-parameter)

function(ka_sources out)
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(result)
  foreach(f IN LISTS all)
    get_filename_component(n ${f} NAME)
    if(n MATCHES "_(test|fuzz|bench)\\.cpp$" OR n STREQUAL "main.cpp")
      continue()
    endif()
    if(n MATCHES "_posix\\.cpp$" AND WIN32)
      continue()
    endif()
    if(n MATCHES "_windows\\.cpp$" AND NOT WIN32)
      continue()
    endif()
    list(APPEND result ${f})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# ka_extras(<target-prefix> <libs...>): tests, fuzzers and benchmarks of the folder.
function(ka_extras prefix)
  set(libs ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(KA_TESTS AND tests)
    add_executable(${prefix}_test ${tests})
    target_link_libraries(${prefix}_test PRIVATE ${libs} GTest::gtest GTest::gtest_main GTest::gmock)
    # Every test may need the peer checks and command scaffolding.
    if(NOT prefix STREQUAL "testutil")
      target_link_libraries(${prefix}_test PRIVATE testutil)
    endif()
    target_compile_options(${prefix}_test PRIVATE ${KA_WARNINGS})
    target_compile_definitions(${prefix}_test PRIVATE
      KA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      KA_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
      KA_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    if(NOT WIN32)
      set_target_properties(${prefix}_test PROPERTIES
        CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/run-test.sh)
    endif()
    gtest_discover_tests(${prefix}_test DISCOVERY_MODE PRE_TEST TEST_PREFIX "${prefix}."
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(KA_FUZZ)
    file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzz.cpp)
    foreach(f IN LISTS fuzzers)
      get_filename_component(n ${f} NAME_WE)
      add_executable(${n} ${f})
      target_link_libraries(${n} PRIVATE ${libs})
      target_link_options(${n} PRIVATE -fsanitize=fuzzer)
      set_target_properties(${n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    endforeach()
  endif()
  if(KA_BENCH)
    file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
    foreach(f IN LISTS benches)
      get_filename_component(n ${f} NAME_WE)
      add_executable(${n} ${f})
      target_link_libraries(${n} PRIVATE ${libs} benchmark::benchmark benchmark::benchmark_main)
      set_target_properties(${n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    endforeach()
  endif()
endfunction()

# ka_library(<name> [DEPS <targets...>]): a static library of the folder's
# sources, plus its tests, fuzzers and benchmarks.
function(ka_library name)
  cmake_parse_arguments(arg "" "" "DEPS" ${ARGN})
  ka_sources(srcs)
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${arg_DEPS})
  else()
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${arg_DEPS})
    target_compile_options(${name} PRIVATE ${KA_WARNINGS})
  endif()
  ka_extras(${name} ${name})
endfunction()

# ka_command(<name> [DEPS <targets...>]): the program build/bin/<name> from
# main.cpp over a library <name>_cmd of the folder's other sources, so tests
# can reach the command's parts in-process as well as through the binary.
function(ka_command name)
  cmake_parse_arguments(arg "" "" "DEPS" ${ARGN})
  ka_sources(srcs)
  add_library(${name}_cmd STATIC ${srcs})
  target_include_directories(${name}_cmd PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name}_cmd PUBLIC ${arg_DEPS})
  target_compile_options(${name}_cmd PRIVATE ${KA_WARNINGS})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_cmd)
  target_compile_options(${name} PRIVATE ${KA_WARNINGS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(WIN32)
    target_link_options(${name} PRIVATE -static)
  endif()
  ka_extras(${name} ${name}_cmd)
  if(KA_TESTS AND TARGET ${name}_test)
    add_dependencies(${name}_test ${name})
  endif()
endfunction()
