# The desktop harness itself: a trivial GTK window under Xvfb + openbox + D-Bus.
pkg_check_modules(HARNESS_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
add_executable(gtk_window_check ${CMAKE_CURRENT_LIST_DIR}/gtk_window_check.c)
target_link_libraries(gtk_window_check PRIVATE PkgConfig::HARNESS_GTK)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/harness-pages)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/harness-pages/hello.txt "hello")
add_test(NAME integration.harness
  COMMAND ${CMAKE_COMMAND} -E env WISPANE_TEST_PAGES=${CMAKE_CURRENT_BINARY_DIR}/harness-pages
    ${CMAKE_CURRENT_LIST_DIR}/with-desktop ${CMAKE_CURRENT_LIST_DIR}/harness_check.sh
    $<TARGET_FILE:gtk_window_check>)
set_tests_properties(integration.harness PROPERTIES LABELS integration TIMEOUT 60)
