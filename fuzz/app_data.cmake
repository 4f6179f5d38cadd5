# libFuzzer target for the app-data loader. The sources it reaches are compiled
# into it with coverage and sanitizers, so the libraries of the same build stay
# as they are for the unit tests.
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(FUZZ_APP_DATA_IDN2 REQUIRED IMPORTED_TARGET libidn2)
file(GLOB fuzz_app_data_srcs CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/base/*.cpp
  ${PROJECT_SOURCE_DIR}/src/base/json/*.cpp
  ${PROJECT_SOURCE_DIR}/src/base/url/*.cpp
  ${PROJECT_SOURCE_DIR}/src/storage/*.cpp)
add_executable(fuzz_app_data ${CMAKE_CURRENT_SOURCE_DIR}/app_data_fuzz.cpp ${fuzz_app_data_srcs})
target_include_directories(fuzz_app_data PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(fuzz_app_data PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
target_link_options(fuzz_app_data PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_app_data PRIVATE nlohmann_json::nlohmann_json PkgConfig::FUZZ_APP_DATA_IDN2 Threads::Threads)
