add_executable(fuzz_lsp fuzz_lsp.cpp)
target_link_libraries(fuzz_lsp PRIVATE lsp_core)
target_link_options(fuzz_lsp PRIVATE -fsanitize=fuzzer)
