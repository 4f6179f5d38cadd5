# The layers of the house, checked: every #include of a library must name its
# own headers or those of what it links (tests/layers/check_includes.py). The
# manifest is the link graph as the build has it, written at generate time.
# Only the full build has every library (the unit-only build lacks the GTK
# backend and the configuration), so only it checks.
if(WISPANE_UNIT_ONLY)
  return()
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
get_property(layer_targets GLOBAL PROPERTY WISPANE_LAYER_TARGETS)
set(layer_lines)
foreach(target IN LISTS layer_targets)
  get_target_property(dirs ${target} WISPANE_LAYER_DIRS)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(links "$<TARGET_PROPERTY:${target},INTERFACE_LINK_LIBRARIES>")
  else()
    set(links "$<TARGET_PROPERTY:${target},LINK_LIBRARIES>")
  endif()
  string(REPLACE ";" "|" dirs "${dirs}")
  list(APPEND layer_lines "${target}\t${dirs}\t${links}")
endforeach()
list(JOIN layer_lines "\n" layer_manifest)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers.txt CONTENT "${layer_manifest}\n")
add_test(NAME layers.includes
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/layers/check_includes.py
    --manifest ${CMAKE_BINARY_DIR}/layers.txt --root ${PROJECT_SOURCE_DIR})
set_tests_properties(layers.includes PROPERTIES LABELS unit)

# The check itself, on a two-layer fixture: the lower layer's reach upwards and
# into a package it does not link are refused, the higher layer's includes pass.
add_test(NAME layers.check_refuses_upward_includes
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/layers/check_includes.py
    --manifest ${PROJECT_SOURCE_DIR}/tests/layers/fixture/layers.txt --root ${PROJECT_SOURCE_DIR}/tests/layers/fixture)
set_tests_properties(layers.check_refuses_upward_includes PROPERTIES LABELS unit
  PASS_REGULAR_EXPRESSION
  "^low/low\\.h:4: includes \"high/high\\.h\" of high, which low does not link\nlow/low\\.h:5: includes <gtk/gtk\\.h> of PkgConfig::GTK, which low does not link\n5 includes checked in 2 libraries, 2 not allowed\n$")
