# libFuzzer target for the command bridge: any bytes a page can post are read
# as a bridge message or refused, and whatever is read goes through the
# argument decoders of every command row (no check and no body runs).
add_executable(fuzz_bridge_message ${CMAKE_CURRENT_LIST_DIR}/bridge_message/fuzz_bridge_message.cpp)
target_link_libraries(fuzz_bridge_message PRIVATE wispane_app)
target_compile_options(fuzz_bridge_message PRIVATE -fsanitize=fuzzer,address,undefined)
# fuzz/run-bridge-message also instruments the libraries (-fsanitize=fuzzer-no-link).
target_link_options(fuzz_bridge_message PRIVATE -fsanitize=fuzzer,address,undefined)
wispane_warnings(fuzz_bridge_message)
