add_executable(bench_edit bench_edit.cpp)
target_link_libraries(bench_edit PRIVATE edit_core benchmark::benchmark)
