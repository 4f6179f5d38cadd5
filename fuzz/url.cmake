# libFuzzer target for the URL parser: parses arbitrary bytes with and without a
# base and checks that parsing a serialisation again gives it back unchanged.
# The parser's sources are compiled into the target itself so that libFuzzer's
# coverage instrumentation reaches them (wispane_base is built without it).
file(GLOB url_fuzz_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/base/url/*.cpp)
add_executable(url_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/url_fuzz.cpp ${url_fuzz_srcs}
  ${PROJECT_SOURCE_DIR}/src/base/text.cpp)
target_include_directories(url_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(url_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(url_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
pkg_check_modules(URL_FUZZ_IDN2 REQUIRED IMPORTED_TARGET libidn2)
target_link_libraries(url_fuzz PRIVATE PkgConfig::URL_FUZZ_IDN2)
wispane_warnings(url_fuzz)
