# The launcher with thousands of bookmarks, in the real program on a private
# desktop (not a test; prints its figures beside the goals):
#   cmake --build build --target run_launcher_bench
add_custom_target(run_launcher_bench
  COMMAND ${PROJECT_SOURCE_DIR}/tests/integration/with-desktop python3
    ${CMAKE_CURRENT_LIST_DIR}/launcher_bookmarks.py $<TARGET_FILE:wispane> 2000 20000
  DEPENDS wispane
  USES_TERMINAL)
