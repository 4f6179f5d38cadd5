# Open and close a browser window many times in the real program on a private
# desktop, printing what the program keeps (not a test):
#   cmake --build build --target run_soak_bench
# (then without the remote inspector, typing each address and then pasting it,
# which leaves out what the engine keeps for every key pressed:
#   tests/integration/with-desktop python3 bench/open_close_soak.py build/wispane 300 --no-inspector
#   tests/integration/with-desktop python3 bench/open_close_soak.py build/wispane 300 --no-inspector --paste)
add_custom_target(run_soak_bench
  COMMAND ${PROJECT_SOURCE_DIR}/tests/integration/with-desktop python3
    ${CMAKE_CURRENT_LIST_DIR}/open_close_soak.py $<TARGET_FILE:wispane> 300
  DEPENDS wispane
  USES_TERMINAL)
