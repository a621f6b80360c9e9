add_executable(bench_lsp bench_lsp.cpp)
target_link_libraries(bench_lsp PRIVATE lsp_core benchmark::benchmark)
