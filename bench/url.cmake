# URL parser throughput: typical addresses the program stores and compares.
add_executable(url_bench ${CMAKE_CURRENT_SOURCE_DIR}/url_bench.cpp)
target_link_libraries(url_bench PRIVATE wispane_base benchmark::benchmark benchmark::benchmark_main)
wispane_warnings(url_bench)
