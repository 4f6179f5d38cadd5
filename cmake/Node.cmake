# The node and npm of the pages build and the page tests: those scripts/setup-deps
# put into .tools/bin (a Node of at least 20.19, from PATH or fetched), else the
# ones on PATH. WISPANE_NODE_ENV runs a command with that node first on PATH, so
# the packages' own `#!/usr/bin/env node` scripts run under it too.
set(wispane_tools_bin ${PROJECT_SOURCE_DIR}/.tools/bin)
if(EXISTS ${wispane_tools_bin}/npm AND EXISTS ${wispane_tools_bin}/node)
  set(WISPANE_NPM ${wispane_tools_bin}/npm)
  set(WISPANE_NODE ${wispane_tools_bin}/node)
else()
  find_program(WISPANE_NPM npm)
  find_program(WISPANE_NODE node)
endif()
if(NOT WISPANE_NPM OR NOT WISPANE_NODE)
  message(FATAL_ERROR "node or npm not found: run scripts/setup-deps")
endif()
execute_process(COMMAND ${WISPANE_NODE} --version OUTPUT_VARIABLE wispane_node_version
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE wispane_node_status)
string(REGEX REPLACE "^v" "" wispane_node_version "${wispane_node_version}")
if(NOT wispane_node_status EQUAL 0 OR wispane_node_version VERSION_LESS 20.19)
  message(FATAL_ERROR "the pages need Node 20.19 or newer, ${WISPANE_NODE} is '${wispane_node_version}': "
                      "run scripts/setup-deps")
endif()
get_filename_component(wispane_node_dir ${WISPANE_NODE} DIRECTORY)
set(WISPANE_NODE_ENV ${CMAKE_COMMAND} -E env "PATH=${wispane_node_dir}:$ENV{PATH}" NO_COLOR=1)
message(STATUS "Pages: Node ${wispane_node_version} (${WISPANE_NODE}), npm ${WISPANE_NPM}")
