# Start-up time and memory of the framework beside MiniBrowser (not a test):
#   cmake --build build --target run_framework_bench
wispane_embed_pages(framework_bench_pages ${CMAKE_CURRENT_LIST_DIR}/framework-pages framework_bench_pages)
add_executable(framework_bench_app ${CMAKE_CURRENT_LIST_DIR}/framework_bench_app.cpp)
target_link_libraries(framework_bench_app PRIVATE wispane_platform_gtk wispane_config framework_bench_pages)
wispane_warnings(framework_bench_app)
add_executable(framework_bench ${CMAKE_CURRENT_LIST_DIR}/framework_bench.cpp)
wispane_warnings(framework_bench)
add_custom_target(run_framework_bench
  COMMAND ${PROJECT_SOURCE_DIR}/tests/integration/with-desktop $<TARGET_FILE:framework_bench>
    $<TARGET_FILE:framework_bench_app> ${CMAKE_CURRENT_LIST_DIR}/framework-pages/index.html 5
  DEPENDS framework_bench framework_bench_app
  USES_TERMINAL)
