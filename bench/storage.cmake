# The app-data store: save_app_data beside a plain durable write of the same
# bytes, and loading the file at start. Run from a folder on the real disk, or
# set WISPANE_BENCH_DIR.
add_executable(storage_bench ${CMAKE_CURRENT_SOURCE_DIR}/storage_bench.cpp)
target_link_libraries(storage_bench PRIVATE wispane_storage benchmark::benchmark)
wispane_warnings(storage_bench)
