# The console room: screen model, line input and code page without a terminal; the terminal
# backend's key mapping as pure functions.
if(TARGET console)
  add_executable(console_tests console_screen_test.cpp console_line_input_test.cpp
                               console_cp437_test.cpp)
  target_link_libraries(console_tests PRIVATE console GTest::gtest_main)
  gtest_discover_tests(console_tests TEST_PREFIX "console.")
endif()

if(TARGET console_terminal)
  add_executable(console_terminal_tests console_terminal_test.cpp)
  target_link_libraries(console_terminal_tests PRIVATE console_terminal GTest::gtest_main)
  gtest_discover_tests(console_terminal_tests TEST_PREFIX "console.")
endif()
