# The keltrop package: the imported program keltrop::keltrop and keltrop_add_header().
include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/keltropTargets.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/keltrop_add_header.cmake")
