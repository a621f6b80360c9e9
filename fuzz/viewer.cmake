add_executable(fuzz_viewer fuzz_viewer.cpp)
target_link_libraries(fuzz_viewer PRIVATE viewer_core scripted_keys)
target_link_options(fuzz_viewer PRIVATE -fsanitize=fuzzer)
