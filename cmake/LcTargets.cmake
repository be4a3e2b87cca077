# Helpers shared by every folder's CMakeLists.txt.

# lc_add_tests(<target> SOURCES <files...> LIBS <libraries...>)
# One GoogleTest program per folder; each test case becomes a CTest test so that
# `ctest -j` runs them side by side. Tests are discovered when CTest runs, not at
# build time, so a sanitizer build does not run them twice.
function(lc_add_tests target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
    PROPERTIES ENVIRONMENT "LC_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data;LC_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()
