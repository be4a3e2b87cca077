# Helpers shared by every folder's CMakeLists.txt.

# lc_add_tests(<target> SOURCES <files...> LIBS <libraries...>)
# One GoogleTest program per folder; each test case becomes a CTest test so that
# `ctest -j` runs them side by side. Tests are discovered when CTest runs, not at
# build time, so a sanitizer build does not run them twice.
function(lc_add_tests target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The test environment goes through a launcher: a list-valued ENVIRONMENT property loses
  # all but its first entry when tests are discovered at test time.
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
    "${CMAKE_COMMAND}" -E env
    "LC_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    "LC_BUILD_DIR=${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()

# lc_add_fuzzer(<name> SOURCES <files...> LIBS <libraries...> CORPUS <seed folder>)
# A fuzz target whose sources define LLVMFuzzerTestOneInput.
# - In an ordinary build the sources are linked with a replay driver and a test runs every
#   seed (and every kept finding) through the entry point.
# - In the fuzz configuration (LC_FUZZ=ON, clang) the target is a libFuzzer program, and a
#   test labelled "fuzz" runs it for LC_FUZZ_SECONDS on a working corpus seeded from CORPUS.
function(lc_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  get_filename_component(corpus "${ARG_CORPUS}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(LC_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(lc_fuzzers ${name})
    set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus")
    add_test(NAME fuzz.${name}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
              $<TARGET_FILE:${name}> -max_total_time=${LC_FUZZ_SECONDS} -timeout=20
              -rss_limit_mb=2048 -print_final_stats=1 "${work}" "${corpus}")
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz
      FIXTURES_REQUIRED ${name}-corpus)
    add_test(NAME fuzz.${name}.corpus COMMAND ${CMAKE_COMMAND} -E make_directory "${work}")
    set_tests_properties(fuzz.${name}.corpus PROPERTIES LABELS fuzz
      FIXTURES_SETUP ${name}-corpus)
  else()
    add_executable(${name} ${ARG_SOURCES} "${PROJECT_SOURCE_DIR}/devtools/fuzzreplay/FuzzReplayMain.cpp")
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    add_test(NAME fuzz_replay.${name} COMMAND ${name} "${corpus}")
  endif()
endfunction()
