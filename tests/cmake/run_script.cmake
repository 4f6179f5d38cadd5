# scripts/run refuses at once, before installing or building, when no display
# answers; a copy of it runs with stubs for the install and the build.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME run_script.no_display
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/run_script/no_display.py)
set_tests_properties(run_script.no_display PROPERTIES LABELS unit TIMEOUT 120)
