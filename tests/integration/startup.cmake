# The real program's start-up on the private desktop: launcher shown and
# centred, settings window hidden, commands answered, close requests hide.
if(TARGET wispane)
  add_test(NAME integration.startup
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/with-desktop python3
      ${CMAKE_CURRENT_LIST_DIR}/startup/check_startup.py $<TARGET_FILE:wispane>)
  set_tests_properties(integration.startup PROPERTIES LABELS integration TIMEOUT 120)
endif()
