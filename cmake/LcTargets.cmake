# Helpers shared by every folder's CMakeLists.txt, and the configure-time check that every
# folder built what it holds.
include_guard(GLOBAL)

# Compile options of the test programs and fuzz targets. Their debug information is cut to
# line tables (-g1) in every build: sanitizer reports and backtraces keep their file and line,
# and the test sources, which take three quarters of the compile time, compile a fifth faster.
# The libraries keep the configuration's full debug information.
#
# GCC 12 loses the system-header mark of the standard library's code inside a precompiled
# header, so its optimiser's bounds and overflow warnings fire on the library's own string
# concatenation: known false positives that the same source without the header does not show.
# The test programs, which use the header, go without those two warnings; the sanitizer build
# checks their bounds at run time, and the libraries keep them.
function(_lc_test_compile_options target)
  target_compile_options(${target} PRIVATE -g1)
endfunction()
function(_lc_test_pch_options target)
  _lc_test_compile_options(${target})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
endfunction()

# One precompiled header of the test framework for every test program: a test source spends
# most of its compile time in the GoogleTest and GoogleMock headers. The header is made for a
# small program of its own, whose compile options match the test programs' (the compiler
# refuses, and -Winvalid-pch with -Werror reports, a header made with other options).
set(_lc_test_pch_main "${CMAKE_BINARY_DIR}/generated/lc_test_pch_main.cpp")
file(CONFIGURE OUTPUT "${_lc_test_pch_main}" CONTENT
  "// The program that carries the test programs' precompiled header; it does nothing.\nint main() { return 0; }\n")
add_executable(lc_test_pch EXCLUDE_FROM_ALL "${_lc_test_pch_main}")
target_link_libraries(lc_test_pch PRIVATE GTest::gtest GTest::gmock)
target_precompile_headers(lc_test_pch PRIVATE
  "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h$<ANGLE-R>>"
  "$<$<COMPILE_LANGUAGE:CXX>:<gmock/gmock.h$<ANGLE-R>>")
_lc_test_pch_options(lc_test_pch)

# GCC writes another precompiled header each time it compiles the same one, and the compiler
# cache hashes the header a test source is compiled with; so the cache hashes a checksum of
# what the header is made of instead (pch_external_checksum in the top CMakeLists.txt), and a
# test source compiled in another clone, against its own copy of the header, is a hit. The
# checksum is written before any test program compiles.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_lc_test_pch_object "CMakeFiles/lc_test_pch.dir/cmake_pch.hxx.gch")
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/${_lc_test_pch_object}.sum"
    COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/cmake/PchChecksum.py"
            --compile-commands "${CMAKE_BINARY_DIR}/compile_commands.json"
            --object "${_lc_test_pch_object}"
            --output "${CMAKE_BINARY_DIR}/${_lc_test_pch_object}.sum"
            --source-dir "${PROJECT_SOURCE_DIR}" --build-dir "${CMAKE_BINARY_DIR}"
    DEPENDS "${CMAKE_BINARY_DIR}/${_lc_test_pch_object}" "${PROJECT_SOURCE_DIR}/cmake/PchChecksum.py"
    COMMENT "Checksumming the test programs' precompiled header"
    VERBATIM)
  add_custom_target(lc_test_pch_sum DEPENDS "${CMAKE_BINARY_DIR}/${_lc_test_pch_object}.sum")
else()
  add_custom_target(lc_test_pch_sum)
endif()

# The variables every test program finds its paths in (platform/base/tests/TestPaths.h): the
# build tree, the source tree and the calling folder's tests/data. They are set when the test
# runs, never compiled in, so a test program built in another clone is the same program.
# The user's cache folder (the compiled hyphenation patterns) and configuration folder (the
# settings file, the printer styles) are in the build tree, so a test run writes nothing into
# the home folder.
function(_lc_test_environment out)
  set(${out}
    "LC_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    "LC_BUILD_DIR=${CMAKE_BINARY_DIR}"
    "LC_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache"
    "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config"
    PARENT_SCOPE)
endfunction()

# lc_add_test_program(<name> <target>)
# A CTest test that runs the program `target` once, with the test programs' environment.
function(lc_add_test_program name target)
  _lc_test_environment(environment)
  add_test(NAME ${name} COMMAND "${CMAKE_COMMAND}" -E env ${environment} $<TARGET_FILE:${target}>)
endfunction()

# lc_add_tests(<target> SOURCES <files...> LIBS <libraries...> [LABELS <labels...>] [SERIAL])
# One GoogleTest program per folder; each test case becomes a CTest test so that
# `ctest -j` runs them side by side. Tests are discovered when CTest runs, not at
# build time, so a sanitizer build does not run them twice. LABELS go on every test case
# (`ctest -LE large` leaves out the ones labelled large). SERIAL runs the program's cases
# alone, for timings that other tests running beside them would spoil.
function(lc_add_tests target)
  cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;LIBS;LABELS" ${ARGN})
  set(properties)
  if(ARG_LABELS OR ARG_SERIAL)
    set(properties PROPERTIES)
  endif()
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(${target} REUSE_FROM lc_test_pch)
  add_dependencies(${target} lc_test_pch_sum)
  _lc_test_pch_options(${target})
  # The test environment goes through a launcher: a list-valued ENVIRONMENT property loses
  # all but its first entry when tests are discovered at test time.
  _lc_test_environment(environment)
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
    "${CMAKE_COMMAND}" -E env ${environment})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
    ${properties})
endfunction()

# lc_add_fuzzer(<name> SOURCES <files...> LIBS <libraries...> CORPUS <seed folder>)
# A fuzz target whose sources define LLVMFuzzerTestOneInput.
# - In an ordinary build the sources are linked with a replay driver and a test runs every
#   seed (and every kept finding) through the entry point.
# - In the fuzz configuration (LC_FUZZ=ON, clang) the target is a libFuzzer program, and a
#   test labelled "fuzz" runs it for LC_FUZZ_SECONDS on a working corpus seeded from CORPUS.
function(lc_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES OR NOT ARG_CORPUS)
    message(FATAL_ERROR "lc_add_fuzzer(${name}) needs SOURCES and CORPUS")
  endif()
  get_filename_component(corpus "${ARG_CORPUS}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT IS_DIRECTORY "${corpus}")
    message(FATAL_ERROR "lc_add_fuzzer(${name}): the seed corpus ${corpus} is not a folder")
  endif()
  if(LC_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    _lc_test_compile_options(${name})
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
    _lc_test_compile_options(${name})
    add_test(NAME fuzz_replay.${name} COMMAND ${name} "${corpus}")
  endif()
endfunction()

# The targets of `dir` and of every folder below it that CMake read.
function(_lc_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _lc_targets_below("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# lc_check_folders_built(<folders...>)
# Called once every folder has been read. A folder that defines no target, or a C or C++
# source of a folder that no target compiles, is a configure error: a guard that drops a target
# quietly (a missing dependency, an empty source list, a package not found) shows here
# instead of as a test that never runs. Sources under tests/data/ are fixtures, not code.
function(lc_check_folders_built)
  _lc_targets_below("${PROJECT_SOURCE_DIR}" targets)
  set(built)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${dir}")
      list(APPEND built "${source}")
    endforeach()
  endforeach()

  set(problems)
  foreach(folder IN LISTS ARGN)
    get_property(own DIRECTORY "${PROJECT_SOURCE_DIR}/${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    if(NOT own)
      string(APPEND problems "\n  ${folder}: its CMakeLists.txt defines no target")
    endif()
    file(GLOB_RECURSE sources LIST_DIRECTORIES false
      "${PROJECT_SOURCE_DIR}/${folder}/*.cpp" "${PROJECT_SOURCE_DIR}/${folder}/*.c")
    foreach(source IN LISTS sources)
      if(source MATCHES "/tests/data/")
        continue()
      endif()
      if(NOT source IN_LIST built)
        file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${source}")
        string(APPEND problems "\n  ${shown}: no target compiles it")
      endif()
    endforeach()
  endforeach()
  if(problems)
    message(FATAL_ERROR "Every folder builds all it holds; these were dropped:${problems}")
  endif()
endfunction()
