if(TARGET debrief_core AND TARGET assembler_core)
  add_executable(bench_debrief bench_debrief.cpp)
  target_link_libraries(bench_debrief PRIVATE debrief_core assembler_core benchmark::benchmark)
endif()
