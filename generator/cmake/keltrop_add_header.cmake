# keltrop_add_header(<target> <settings-file> [STYLE c++98|c++17] [NAMESPACE <name>])
#
# Generates <stem>.h from the settings file into ${CMAKE_CURRENT_BINARY_DIR}/keltrop/ and puts
# that folder on the target's include path. The header is regenerated when the settings file or
# keltrop changes; as keltrop leaves an unchanged header untouched, an edit that does not change
# it recompiles nothing.
include_guard(GLOBAL)

function(keltrop_add_header target settings)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "STYLE;NAMESPACE" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "keltrop_add_header: unexpected arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "keltrop_add_header: \"${target}\" is not a target")
  endif()
  set(options)
  if(DEFINED arg_STYLE)
    if(NOT arg_STYLE MATCHES "^c\\+\\+(98|17)$")
      message(FATAL_ERROR "keltrop_add_header: STYLE is c++98 or c++17, not \"${arg_STYLE}\"")
    endif()
    list(APPEND options "--style=${arg_STYLE}")
  endif()
  if(DEFINED arg_NAMESPACE)
    list(APPEND options --namespace "${arg_NAMESPACE}")
  endif()

  get_filename_component(input "${settings}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(stem "${input}" NAME_WLE)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/keltrop")
  set(header "${dir}/${stem}.h")
  file(MAKE_DIRECTORY "${dir}")
  add_custom_command(
    OUTPUT "${header}"
    COMMAND keltrop::keltrop --output "${header}" --depfile "${header}.d" ${options} -- "${input}"
    DEPENDS "${input}" keltrop::keltrop
    DEPFILE "${header}.d"
    COMMENT "keltrop: ${settings} -> keltrop/${stem}.h"
    VERBATIM)
  target_sources(${target} PRIVATE "${header}")
  target_include_directories(${target} PRIVATE "${dir}")
endfunction()
