# Auto-hide on the real GTK/WebKit backend under a private desktop: a browser
# window in hide mode leave, the real pointer moved in and out with xdotool.
add_executable(windows_probe ${CMAKE_CURRENT_LIST_DIR}/windows/windows_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/probe_support.cpp)
target_link_libraries(windows_probe PRIVATE wispane_browser wispane_platform_gtk)
wispane_warnings(windows_probe)

add_test(NAME integration.windows.auto_hide
  COMMAND ${PROJECT_SOURCE_DIR}/tests/integration/with-desktop $<TARGET_FILE:windows_probe>)
set_tests_properties(integration.windows.auto_hide PROPERTIES LABELS integration TIMEOUT 120
  ENVIRONMENT "WISPANE_TEST_PAGES=${CMAKE_CURRENT_LIST_DIR}/windows/pages")
