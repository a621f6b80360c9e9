add_executable(fuzz_playback fuzz_playback.cpp)
target_link_libraries(fuzz_playback PRIVATE playback_core files scripted_keys)
target_link_options(fuzz_playback PRIVATE -fsanitize=fuzzer)
