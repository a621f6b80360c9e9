add_executable(fuzz_edit fuzz_edit.cpp)
target_link_libraries(fuzz_edit PRIVATE edit_core)
target_link_options(fuzz_edit PRIVATE -fsanitize=fuzzer)
