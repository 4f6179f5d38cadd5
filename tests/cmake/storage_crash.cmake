# Crash safety of the app-data writer: a helper process saves in a loop and the
# test kills it with SIGKILL at random moments.
add_executable(storage_crash_helper ${PROJECT_SOURCE_DIR}/tests/storage_crash/helper.cpp)
target_link_libraries(storage_crash_helper PRIVATE wispane_storage)
wispane_warnings(storage_crash_helper)

add_executable(storage_crash_test ${PROJECT_SOURCE_DIR}/tests/storage_crash/crash_test.cpp)
target_link_libraries(storage_crash_test PRIVATE wispane_storage GTest::gtest GTest::gtest_main)
target_compile_definitions(storage_crash_test PRIVATE
  STORAGE_CRASH_HELPER="$<TARGET_FILE:storage_crash_helper>")
add_dependencies(storage_crash_test storage_crash_helper)
wispane_warnings(storage_crash_test)
add_test(NAME storage_crash COMMAND storage_crash_test)
set_tests_properties(storage_crash PROPERTIES LABELS unit TIMEOUT 300)
