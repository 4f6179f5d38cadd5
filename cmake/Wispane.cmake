# Shared build helpers. Each layer is its own library; only wispane_platform_gtk
# links GTK and WebKit. Every library records its source folders (wispane_layer),
# and the test layers.includes checks each #include against what it links, so a
# lower layer cannot reach a higher one by accident.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

if(WISPANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(wispane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers)
endfunction()

# wispane_layer(TARGET DIR...): the sources under DIR belong to TARGET (a file
# belongs to the deepest folder registered), so its includes are checked against
# what TARGET links.
function(wispane_layer target)
  set_property(GLOBAL APPEND PROPERTY WISPANE_LAYER_TARGETS ${target})
  set_property(TARGET ${target} PROPERTY WISPANE_LAYER_DIRS ${ARGN})
endfunction()

# wispane_library(NAME DIR [DEPS ...] [GLOB_EXCLUDE regex...]): a static library
# of every .cpp under DIR but the excluded ones, public include root src/.
function(wispane_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;GLOB_EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(ex IN LISTS ARG_GLOB_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    wispane_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  wispane_layer(${name} ${dir})
endfunction()

# wispane_unit_test(NAME DIR DEPS ...): one GoogleTest executable of every .cpp in
# tests/unit/DIR, registered with ctest under the label "unit".
if(WISPANE_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
function(wispane_unit_test name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/unit/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    WISPANE_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  wispane_warnings(${name})
  gtest_discover_tests(${name} PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
endfunction()
