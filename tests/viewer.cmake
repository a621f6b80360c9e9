# The viewer's screens on the screen model, and the real program in a terminal.
add_executable(viewer_tests viewer_screen_test.cpp)
target_compile_definitions(viewer_tests PRIVATE
  BRIEFVIEW_CASES="${CMAKE_CURRENT_SOURCE_DIR}/cases/viewer")
target_link_libraries(viewer_tests PRIVATE viewer_core scripted_keys GTest::gtest_main)
gtest_discover_tests(viewer_tests TEST_PREFIX "viewer.")

if(WIN32)
  posix_only(viewer.briefview_in_tmux "a harness of popen, TERM and strace")
else()
  add_executable(viewer_tmux_tests viewer_tmux_test.cpp)
  target_compile_definitions(viewer_tmux_tests PRIVATE BRIEFVIEW_BINARY="$<TARGET_FILE:briefview>"
    BRIEFPLAY_BINARY="$<TARGET_FILE:briefplay>")
  target_link_libraries(viewer_tmux_tests PRIVATE briefing_format GTest::gtest_main)
  add_dependencies(viewer_tmux_tests briefview briefplay)
  gtest_discover_tests(viewer_tmux_tests TEST_PREFIX "viewer." PROPERTIES TIMEOUT 60)
endif()

# Which file a name opens, on real temporary folders, by the viewer and by the other programs.
if(WIN32)
  posix_only(viewer.opening "POSIX shell commands")
else()
  add_executable(viewer_opening_tests viewer_opening_test.cpp)
  target_compile_definitions(viewer_opening_tests PRIVATE
    DREVOLT_BINARY="$<TARGET_FILE:drevolt>" DEBRIEF_BINARY="$<TARGET_FILE:debrief>")
  target_link_libraries(viewer_opening_tests PRIVATE viewer_core files scripted_keys GTest::gtest_main)
  add_dependencies(viewer_opening_tests drevolt debrief)
  gtest_discover_tests(viewer_opening_tests TEST_PREFIX "viewer.")
endif()
