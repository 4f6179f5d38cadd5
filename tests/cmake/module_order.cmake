# The modules of src/browser in one order: no module includes one that,
# through others, includes it again (tests/layers/check_module_order.py). The
# library check cannot see this, since the folder builds as one library.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME layers.browser_modules_in_order
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/layers/check_module_order.py
    ${PROJECT_SOURCE_DIR}/src/browser)
set_tests_properties(layers.browser_modules_in_order PROPERTIES LABELS unit)

# The check itself, on a fixture with a circle of three modules through both
# forms of include and a module above it that only uses it.
add_test(NAME layers.module_check_finds_a_circle
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/layers/check_module_order.py
    ${PROJECT_SOURCE_DIR}/tests/layers/module_fixture/browser)
set_tests_properties(layers.module_check_finds_a_circle PROPERTIES LABELS unit
  PASS_REGULAR_EXPRESSION
  "^circle alpha -> beta -> gamma -> alpha: alpha\\.cpp:3 includes beta\\.h, beta\\.cpp:5 includes gamma\\.h, gamma\\.h:4 includes alpha\\.h\n4 includes between 4 modules checked, 1 circle\n$")
