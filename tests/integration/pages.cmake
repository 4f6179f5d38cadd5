# The pages in the real framework: the program's configuration with the built
# pages, under Xvfb, openbox and a private D-Bus session. pages_host shows the
# profile probe page (see pages_host.cpp); the page shell in the real program is
# an acceptance scenario.
# Needs the configuration with the embedded pages; until config/ provides it
# there is nothing to host.
if(NOT TARGET wispane_config_pages OR NOT EXISTS ${PROJECT_SOURCE_DIR}/config/app_config.h)
  return()
endif()

add_executable(pages_host ${CMAKE_CURRENT_LIST_DIR}/pages_host.cpp)
target_link_libraries(pages_host PRIVATE wispane_platform_gtk wispane_config)
wispane_warnings(pages_host)

set(pages_with_desktop ${PROJECT_SOURCE_DIR}/tests/integration/with-desktop)
# The probe page both from the local origin and over http from the harness's
# page server, which serves the same built files.
add_test(NAME integration.pages.probe
  COMMAND ${CMAKE_COMMAND} -E env WISPANE_TEST_PAGES=${WISPANE_PAGES_DIST}
    ${pages_with_desktop} ${CMAKE_CURRENT_LIST_DIR}/pages/probe_check.sh $<TARGET_FILE:pages_host>)
# The probe check starts the host eleven times (about 3 s each when the machine is idle).
set_tests_properties(integration.pages.probe PROPERTIES LABELS integration TIMEOUT 300)
