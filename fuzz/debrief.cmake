add_executable(fuzz_debrief fuzz_debrief.cpp)
target_link_libraries(fuzz_debrief PRIVATE debrief_core assembler_core)
target_link_options(fuzz_debrief PRIVATE -fsanitize=fuzzer)
