# A browser window on the real GTK/WebKit backend under a private desktop: it is
# opened the way the open_browser command opens it, on a page served from
# 127.0.0.1, and checked from the outside (layout, page viewport, saved files).
add_executable(browser_probe ${CMAKE_CURRENT_LIST_DIR}/browser/browser_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/probe_support.cpp)
target_link_libraries(browser_probe PRIVATE wispane_browser wispane_platform_gtk)
wispane_warnings(browser_probe)

add_test(NAME integration.browser.window
  COMMAND ${PROJECT_SOURCE_DIR}/tests/integration/with-desktop $<TARGET_FILE:browser_probe>)
set_tests_properties(integration.browser.window PROPERTIES LABELS integration TIMEOUT 120
  ENVIRONMENT "WISPANE_TEST_PAGES=${CMAKE_CURRENT_LIST_DIR}/browser/pages")
