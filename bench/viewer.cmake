add_executable(bench_viewer bench_viewer.cpp)
target_link_libraries(bench_viewer PRIVATE viewer_core scripted_keys benchmark::benchmark)
