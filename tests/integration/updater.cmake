# The updater against a local HTTPS server (python3 + ssl) with a test CA made
# by openssl and packages signed by the minisign program. No display needed.
add_executable(updater_integration_tests ${CMAKE_CURRENT_SOURCE_DIR}/updater/updater_https_test.cpp)
target_link_libraries(updater_integration_tests PRIVATE wispane_updater GTest::gtest GTest::gtest_main)
target_compile_definitions(updater_integration_tests PRIVATE
  WISPANE_UPDATER_SERVER="${CMAKE_CURRENT_SOURCE_DIR}/updater/https_server.py")
wispane_warnings(updater_integration_tests)
add_test(NAME updater_https COMMAND updater_integration_tests)
set_tests_properties(updater_https PROPERTIES LABELS integration TIMEOUT 120)
