# libFuzzer target for the window-state loader: any bytes give clean records or
# none, and what loads encodes and loads again to the same records.
add_executable(fuzz_window_state ${CMAKE_CURRENT_LIST_DIR}/window_state/fuzz_window_state.cpp)
target_link_libraries(fuzz_window_state PRIVATE wispane_browser)
target_compile_options(fuzz_window_state PRIVATE -fsanitize=fuzzer,address,undefined)
# fuzz/run-window-state also instruments the libraries (-fsanitize=fuzzer-no-link).
target_link_options(fuzz_window_state PRIVATE -fsanitize=fuzzer,address,undefined)
wispane_warnings(fuzz_window_state)
