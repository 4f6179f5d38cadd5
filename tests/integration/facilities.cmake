# The desktop facilities (tray, global shortcut, start at login, shell open) on
# the real GTK/X11 backends, each run on a private desktop (with-desktop).
pkg_check_modules(FACILITIES_X11 REQUIRED IMPORTED_TARGET x11)
add_executable(x11_key_holder ${CMAKE_CURRENT_LIST_DIR}/facilities/x11_key_holder.c)
target_link_libraries(x11_key_holder PRIVATE PkgConfig::FACILITIES_X11)

file(GLOB facilities_test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/facilities/*_test.cpp)
add_executable(facilities_integration_tests ${facilities_test_srcs})
target_link_libraries(facilities_integration_tests PRIVATE wispane_platform_gtk wispane_test_support GTest::gtest GTest::gtest_main)
target_compile_definitions(facilities_integration_tests PRIVATE
  WISPANE_KEY_HOLDER="$<TARGET_FILE:x11_key_holder>"
  WISPANE_RECORD_ARG_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/facilities/record-arg.sh")
add_dependencies(facilities_integration_tests x11_key_holder)
wispane_warnings(facilities_integration_tests)

foreach(suite KeybinderShortcutsTest XdgAutostartTest GioShellOpenerTest AppIndicatorTrayTest)
  add_test(NAME integration.facilities.${suite}
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/with-desktop $<TARGET_FILE:facilities_integration_tests>
      --gtest_filter=${suite}.*)
  set_tests_properties(integration.facilities.${suite} PROPERTIES LABELS integration TIMEOUT 120)
endforeach()
# Without any display at all: the facilities that need one say so.
add_test(NAME integration.facilities.NoDisplay
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY GDK_BACKEND=x11
    $<TARGET_FILE:facilities_integration_tests> --gtest_filter=NoDisplay.*)
set_tests_properties(integration.facilities.NoDisplay PROPERTIES LABELS integration TIMEOUT 60)
# Signal handlers that go with their owner: GLib objects only.
add_test(NAME integration.facilities.SignalConnections
  COMMAND $<TARGET_FILE:facilities_integration_tests> --gtest_filter=SignalConnectionsTest.*)
set_tests_properties(integration.facilities.SignalConnections PROPERTIES LABELS integration TIMEOUT 60)
