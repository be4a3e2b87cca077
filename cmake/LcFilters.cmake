# Build rules of the filter plug-in libraries.
#
#   lc_add_filter(<name> EFFECT <source> BUILD <texture|sliders|combo>)
#     A loadable library ${CMAKE_BINARY_DIR}/filters/lib<name>.so (target filter_<name>) of
#     the effect source, its own copy of the shell (lc_filter_shell) and its compiled resources
#     (filters/shell/resources/common.lcr and <name>.lcr). The library exports only the names
#     a host looks up: ENTRYPOINT1, DllEntry, LcModuleResources and the dialog procedure of its
#     build (DoParameters2 texture, DoParameters sliders, DoParameters1 combo). Every symbol
#     must resolve when it links: a library the host cannot load with RTLD_NOW fails here.
include_guard(GLOBAL)

include("${PROJECT_SOURCE_DIR}/cmake/LcResources.cmake")

# One linker version script per build, written at configure time (only when it changes).
function(_lc_filter_version_script build out)
  if(build STREQUAL "texture")
    set(dialog DoParameters2)
  elseif(build STREQUAL "sliders")
    set(dialog DoParameters)
  elseif(build STREQUAL "combo")
    set(dialog DoParameters1)
  else()
    message(FATAL_ERROR "lc_add_filter: BUILD is texture, sliders or combo, not '${build}'")
  endif()
  set(script "${CMAKE_BINARY_DIR}/generated/filters/exports-${build}.map")
  file(CONFIGURE OUTPUT "${script}" CONTENT
"# The names a filter library of the ${build} build exports; everything else stays inside it.
{
  global:
    ENTRYPOINT1;
    DllEntry;
    LcModuleResources;
    ${dialog};
  local:
    *;
};
" @ONLY)
  set(${out} "${script}" PARENT_SCOPE)
endfunction()

function(lc_add_filter name)
  cmake_parse_arguments(ARG "" "EFFECT;BUILD" "" ${ARGN})
  if(NOT ARG_EFFECT OR NOT ARG_BUILD)
    message(FATAL_ERROR "lc_add_filter(${name}) needs EFFECT and BUILD")
  endif()
  _lc_filter_version_script(${ARG_BUILD} version_script)

  set(resources "${PROJECT_SOURCE_DIR}/filters/shell/resources")
  set(symbol "FilterResources_${name}")
  lc_add_resource_blob(filter_${name}_resources SYMBOL ${symbol}
    SCRIPTS "${resources}/common.lcr" "${resources}/${name}.lcr")
  set_target_properties(filter_${name}_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)

  add_library(filter_${name} MODULE
    "${ARG_EFFECT}"
    "${PROJECT_SOURCE_DIR}/filters/effects/ModuleResources.cpp")
  set_target_properties(filter_${name} PROPERTIES
    OUTPUT_NAME "${name}"
    PREFIX "lib"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/filters"
    LINK_DEPENDS "${version_script}")
  target_compile_definitions(filter_${name} PRIVATE
    LC_FILTER_RESOURCES_SYMBOL=${symbol}
    LC_FILTER_RESOURCES_HEADER="resblob/${symbol}.h")
  target_include_directories(filter_${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(filter_${name} PRIVATE lc_filter_shell filter_${name}_resources)
  # The entry and the attach call live in the shell's archive, which nothing in the library
  # calls: ask for them, or the linker leaves them out.
  target_link_options(filter_${name} PRIVATE
    "LINKER:--version-script=${version_script}"
    "LINKER:--undefined=ENTRYPOINT1"
    "LINKER:--undefined=DllEntry")
  # clang's sanitizer runtime lives in the program, so its libraries leave those names open.
  if(NOT LC_FUZZ)
    target_link_options(filter_${name} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()
