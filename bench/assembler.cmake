if(TARGET assembler_core)
  add_executable(bench_assembler bench_assembler.cpp)
  target_link_libraries(bench_assembler PRIVATE assembler_core benchmark::benchmark)
endif()
