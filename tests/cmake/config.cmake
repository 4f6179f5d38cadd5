# Unit tests of the build-time configuration and its embedded pages (needs the
# generated asset table, so not part of the unit-only build).
if(TARGET wispane_config)
  find_package(OpenSSL REQUIRED)
  file(GLOB config_test_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/unit/config/*.cpp)
  add_executable(config_tests ${config_test_srcs})
  target_link_libraries(config_tests PRIVATE wispane_config OpenSSL::Crypto GTest::gtest GTest::gtest_main)
  wispane_warnings(config_tests)
  gtest_discover_tests(config_tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
endif()
