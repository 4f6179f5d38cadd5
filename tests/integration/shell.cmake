# The global shortcut on the real desktop: a browser window on the real
# GTK/WebKit backend, the shortcut registered by set-up's step through the real
# X11 key grab, key presses sent with xdotool toggling the window, and a second
# launch handing over to the running instance.
add_executable(shell_probe ${CMAKE_CURRENT_LIST_DIR}/shell/shell_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/probe_support.cpp)
target_link_libraries(shell_probe PRIVATE wispane_app wispane_platform_gtk)
wispane_warnings(shell_probe)

add_test(NAME integration.shell.shortcut_toggle
  COMMAND ${PROJECT_SOURCE_DIR}/tests/integration/with-desktop $<TARGET_FILE:shell_probe>)
set_tests_properties(integration.shell.shortcut_toggle PROPERTIES LABELS integration TIMEOUT 120
  ENVIRONMENT "WISPANE_TEST_PAGES=${CMAKE_CURRENT_LIST_DIR}/shell/pages")
