# url_probe: reads one JSON value per line (an input string, or [input, base])
# and prints the href as a JSON string, or "failure", per line. For comparing
# our URL parser with other implementations; built with the tests, not installed.
add_executable(url_probe ${PROJECT_SOURCE_DIR}/tests/url_probe/url_probe.cpp)
target_link_libraries(url_probe PRIVATE wispane_base)
wispane_warnings(url_probe)

add_test(NAME url_probe_answers_each_line
  COMMAND sh -c "printf '%s\\n' '\"HTTP://A/b/../c\"' '[\"x?y\", \"http://h/p/q\"]' '\"nope\"' '[1]' | $<TARGET_FILE:url_probe>")
set_tests_properties(url_probe_answers_each_line PROPERTIES LABELS unit
  PASS_REGULAR_EXPRESSION "^\"http://a/c\"\n\"http://h/p/x\\?y\"\nfailure\nfailure\n$")
