add_executable(bench_playback bench_playback.cpp)
target_compile_definitions(bench_playback PRIVATE EXAMPLE_SOURCE="${PROJECT_SOURCE_DIR}/examples/mission.b")
target_link_libraries(bench_playback PRIVATE playback_core assembler_core benchmark::benchmark)
