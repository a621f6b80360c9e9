# The edit core in memory (random and realistic sources through the assembler core) and
# briefedit as a process on files in a temporary folder, and its bash completion.
add_executable(edit_tests edit_core_test.cpp)
target_link_libraries(edit_tests PRIVATE edit_core GTest::gtest_main)
gtest_discover_tests(edit_tests TEST_PREFIX "edit.")

if(WIN32)
  posix_only(edit.briefedit_process "fork and signals")
else()
  add_executable(edit_process_tests edit_process_test.cpp)
  target_compile_definitions(edit_process_tests PRIVATE BRIEFEDIT_BINARY="$<TARGET_FILE:briefedit>"
                             COMPLETION_SCRIPT="${PROJECT_SOURCE_DIR}/completion/briefing-tools.bash")
  target_link_libraries(edit_process_tests PRIVATE edit_core GTest::gtest_main)
  add_dependencies(edit_process_tests briefedit)
  gtest_discover_tests(edit_process_tests TEST_PREFIX "edit." PROPERTIES TIMEOUT 120)
endif()
