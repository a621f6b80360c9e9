add_executable(fuzz_studio fuzz_studio.cpp)
target_link_libraries(fuzz_studio PRIVATE studio_http)
target_link_options(fuzz_studio PRIVATE -fsanitize=fuzzer)
