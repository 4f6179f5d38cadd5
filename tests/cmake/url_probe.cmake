# url_probe: reads one JSON value per line (an input string, or [input, base])
# and prints the href as a JSON string, or "failure", per line. For comparing
# our URL parser with other implementations; built with the tests, not installed.
add_executable(url_probe ${PROJECT_SOURCE_DIR}/tests/url_probe/url_probe.cpp)
target_link_libraries(url_probe PRIVATE wispane_base)
wispane_warnings(url_probe)
