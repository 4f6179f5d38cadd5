# The framework's real GTK/WebKit backend under Xvfb, openbox and a private
# D-Bus session: one probe program, one test per scenario.
wispane_embed_pages(framework_test_pages ${CMAKE_CURRENT_LIST_DIR}/framework-pages framework_test_pages)
add_executable(framework_probe
  ${CMAKE_CURRENT_LIST_DIR}/framework_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/probe_support.cpp)
target_link_libraries(framework_probe PRIVATE wispane_platform_gtk wispane_config framework_test_pages)
wispane_warnings(framework_probe)

set(with_desktop ${PROJECT_SOURCE_DIR}/tests/integration/with-desktop)
foreach(scenario windows pages desktop processes single-instance restart drag)
  add_test(NAME framework.${scenario} COMMAND ${with_desktop} $<TARGET_FILE:framework_probe> ${scenario})
endforeach()
add_test(NAME framework.content COMMAND ${with_desktop} $<TARGET_FILE:framework_probe> content)
set_tests_properties(framework.content framework.restart PROPERTIES
  ENVIRONMENT "WISPANE_TEST_PAGES=${CMAKE_CURRENT_LIST_DIR}/framework-remote")
# Without a reachable session bus the program still runs, alone. The missing
# socket lies in a folder of the desktop's own: the engine lets the D-Bus proxy
# of its sandbox write to that folder (as root in "/" it leaves an empty
# /.flatpak-info behind, which turns the sandbox off for every later start).
add_test(NAME framework.no-bus COMMAND ${with_desktop} sh -c
  "DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/no-bus exec \"$0\" no-bus" $<TARGET_FILE:framework_probe>)
set_tests_properties(framework.no-bus PROPERTIES PASS_REGULAR_EXPRESSION "SINGLE_INSTANCE_UNAVAILABLE.*PASS no-bus")
set_tests_properties(framework.restart PROPERTIES PASS_REGULAR_EXPRESSION "restarted.*PASS restart")
set_tests_properties(framework.windows framework.pages framework.content framework.desktop framework.processes
  framework.single-instance framework.no-bus framework.restart framework.drag PROPERTIES LABELS integration TIMEOUT 120)
