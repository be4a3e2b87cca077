# Build rules that compile resource scripts (.lcr) with devtools/rescomp.
#
#   lc_add_resource_library(<target> OUTPUT <file> SCRIPTS <scripts...>)
#     A target (built by default) that compiles the scripts into one resource library
#     file, e.g. ${CMAKE_BINARY_DIR}/lang/ko/LC65K.RSL.
#
#   lc_add_resource_blob(<target> SYMBOL <name> SCRIPTS <scripts...>)
#     A static library whose generated source builds the compiled module into the binary
#     that links it. Its header, included as "resblob/<name>.h", declares
#     `ResBlob <name>();` for ResLoadModuleMemory. <name> must be unique in the build.
#
# Relative script paths are taken from the calling folder. Both rules re-run rescomp when
# a script, a file a script includes, or rescomp itself changes.
include_guard(GLOBAL)

function(_lc_resource_scripts out)
  set(scripts)
  foreach(script IN LISTS ARGN)
    get_filename_component(script "${script}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND scripts "${script}")
  endforeach()
  set(${out} "${scripts}" PARENT_SCOPE)
endfunction()

function(lc_add_resource_library target)
  cmake_parse_arguments(ARG "" "OUTPUT" "SCRIPTS" ${ARGN})
  if(NOT ARG_OUTPUT OR NOT ARG_SCRIPTS)
    message(FATAL_ERROR "lc_add_resource_library(${target}) needs OUTPUT and SCRIPTS")
  endif()
  _lc_resource_scripts(scripts ${ARG_SCRIPTS})
  get_filename_component(output "${ARG_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(folder "${output}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND rescomp --library "${output}" --depfile "${output}.d" ${scripts}
    DEPENDS rescomp ${scripts}
    DEPFILE "${output}.d"
    COMMENT "Compiling resources into ${output}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${output}")
endfunction()

function(lc_add_resource_blob target)
  cmake_parse_arguments(ARG "" "SYMBOL" "SCRIPTS" ${ARGN})
  if(NOT ARG_SYMBOL OR NOT ARG_SCRIPTS)
    message(FATAL_ERROR "lc_add_resource_blob(${target}) needs SYMBOL and SCRIPTS")
  endif()
  _lc_resource_scripts(scripts ${ARG_SCRIPTS})
  set(folder "${CMAKE_BINARY_DIR}/generated/resblob")
  set(source "${folder}/${ARG_SYMBOL}.cpp")
  set(header "${folder}/${ARG_SYMBOL}.h")
  file(MAKE_DIRECTORY "${folder}")
  add_custom_command(
    OUTPUT "${source}" "${header}"
    COMMAND rescomp --cpp "${source}" --header "${header}" --symbol ${ARG_SYMBOL}
            --depfile "${source}.d" ${scripts}
    DEPENDS rescomp ${scripts}
    DEPFILE "${source}.d"
    COMMENT "Compiling resources into ${ARG_SYMBOL}"
    VERBATIM)
  add_library(${target} STATIC "${source}" "${header}")
  target_include_directories(${target} PUBLIC "${CMAKE_BINARY_DIR}/generated")
  target_link_libraries(${target} PUBLIC platform_resources)
endfunction()

# The fixture modules of foundation_tests: a small resource library file and a small
# program blob, so the lookups can be tested against both modules at once.
function(lc_foundation_test_resources target)
  set(data "${PROJECT_SOURCE_DIR}/foundation/tests/data")
  set(library "${CMAKE_BINARY_DIR}/fixtures/foundation/library.rsl")
  lc_add_resource_library(foundation_test_library
    OUTPUT "${library}" SCRIPTS "${data}/library.lcr")
  lc_add_resource_blob(foundation_test_program
    SYMBOL FoundationTestProgram SCRIPTS "${data}/program.lcr")
  add_dependencies(${target} foundation_test_library)
  target_link_libraries(${target} PRIVATE foundation_test_program)
endfunction()
