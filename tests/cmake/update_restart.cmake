# An update installed from the real program's settings page is what runs after
# the restart. The update source is compiled into the program, so this scenario
# runs a second link of the program whose update settings name an HTTPS
# endpoint on 127.0.0.1 (a port fixed per build tree) and a test key made here;
# only update.cpp is compiled again for it, the rest is the program's own
# libraries.
if(WISPANE_UNIT_ONLY)
  return()
endif()
find_program(WISPANE_MINISIGN minisign)
if(NOT WISPANE_MINISIGN)
  message(STATUS "minisign not found: acceptance.update_restart is not built (run scripts/setup-deps)")
  return()
endif()

function(wispane_update_restart_scenario)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/update-restart)
  if(NOT WISPANE_UPDATE_TEST_PORT)
    string(RANDOM LENGTH 5 ALPHABET 0123456789 random)
    math(EXPR port "20000 + (${random} % 30000)")
    set(WISPANE_UPDATE_TEST_PORT ${port} CACHE INTERNAL "Port of the update scenario's HTTPS server")
  endif()
  if(NOT EXISTS ${dir}/key.pub OR NOT EXISTS ${dir}/key.sec)
    file(MAKE_DIRECTORY ${dir})
    execute_process(COMMAND ${WISPANE_MINISIGN} -G -f -W -p ${dir}/key.pub -s ${dir}/key.sec
                    RESULT_VARIABLE made OUTPUT_QUIET ERROR_QUIET)
    if(NOT made EQUAL 0)
      message(FATAL_ERROR "minisign could not make the update scenario's key pair in ${dir}")
    endif()
  endif()
  file(STRINGS ${dir}/key.pub key_lines)
  list(GET key_lines 1 WISPANE_UPDATE_PUBKEY)
  set(WISPANE_UPDATE_ENDPOINT "https://127.0.0.1:${WISPANE_UPDATE_TEST_PORT}/release.json")
  configure_file(${PROJECT_SOURCE_DIR}/src/app/update_settings.h.in ${dir}/generated/app/update_settings.h @ONLY)

  add_executable(wispane_update_restart ${PROJECT_SOURCE_DIR}/src/main.cpp ${PROJECT_SOURCE_DIR}/src/app/update.cpp)
  target_include_directories(wispane_update_restart BEFORE PRIVATE ${dir}/generated ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(wispane_update_restart PRIVATE wispane_app wispane_platform_gtk wispane_config)
  wispane_warnings(wispane_update_restart)

  add_test(NAME acceptance.update_restart
    COMMAND ${CMAKE_COMMAND} -E env WISPANE_BIN=$<TARGET_FILE:wispane_update_restart> PYTHONDONTWRITEBYTECODE=1
      WISPANE_UPDATE_TEST_PORT=${WISPANE_UPDATE_TEST_PORT} WISPANE_UPDATE_TEST_KEY=${dir}/key.sec
      WISPANE_MINISIGN=${WISPANE_MINISIGN}
      ${PROJECT_SOURCE_DIR}/tests/integration/with-desktop
      python3 ${PROJECT_SOURCE_DIR}/tests/acceptance/update_restart.py)
  set_tests_properties(acceptance.update_restart PROPERTIES LABELS acceptance TIMEOUT 240 PROCESSORS 2)
endfunction()
wispane_update_restart_scenario()
