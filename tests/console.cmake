# The console room: screen model and line input without a terminal; the key mapping and the
# code page table of the terminal backend as pure functions.
if(TARGET console)
  add_executable(console_tests console_screen_test.cpp console_line_input_test.cpp)
  target_link_libraries(console_tests PRIVATE console GTest::gtest_main)
  gtest_discover_tests(console_tests TEST_PREFIX "console.")
endif()
