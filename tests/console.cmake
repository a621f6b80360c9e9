# The console room: screen model and line input without a terminal; each terminal backend's key
# mapping as pure functions.
add_executable(console_tests console_screen_test.cpp console_line_input_test.cpp)
target_link_libraries(console_tests PRIVATE console GTest::gtest_main)
gtest_discover_tests(console_tests TEST_PREFIX "console.")

add_executable(console_terminal_tests console_terminal_test.cpp console_terminal_${system_side}_test.cpp)
target_link_libraries(console_terminal_tests PRIVATE console_terminal GTest::gtest_main)
gtest_discover_tests(console_terminal_tests TEST_PREFIX "console.")

# The backend in a real terminal, driven through tmux; the shell's stty modes and signals are
# what it checks after each way out.
if(WIN32)
  posix_only(console.terminal_in_tmux "stty modes and signals")
else()
  add_executable(console_terminal_check console_terminal_check.cpp)
  target_link_libraries(console_terminal_check PRIVATE console_terminal)
  add_test(NAME console.terminal_in_tmux
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/console_terminal_check.sh
                   $<TARGET_FILE:console_terminal_check>)
  set_tests_properties(console.terminal_in_tmux PROPERTIES TIMEOUT 120)
endif()
