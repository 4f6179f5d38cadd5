# Unit tests of the updater's pure parts (SemVer, minisign, release
# description, builder rules, program replacement): no network, no display.
file(GLOB updater_test_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/unit/updater/*.cpp)
add_executable(updater_tests ${updater_test_srcs})
target_link_libraries(updater_tests PRIVATE wispane_updater GTest::gtest GTest::gmock GTest::gtest_main)
target_compile_definitions(updater_tests PRIVATE WISPANE_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
wispane_warnings(updater_tests)
gtest_discover_tests(updater_tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
