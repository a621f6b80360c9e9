if(TARGET viewer_core)
  add_executable(bench_viewer bench_viewer.cpp)
  target_include_directories(bench_viewer PRIVATE ${PROJECT_SOURCE_DIR}/tests)  # the test file builder
  target_link_libraries(bench_viewer PRIVATE viewer_core benchmark::benchmark)
endif()
