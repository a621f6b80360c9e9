# The assembler: its scanner, sections, writer and dump in memory, cases as files, the pages'
# agreement with it, and drevolt as a process on files in a temporary folder.
add_executable(assembler_tests assembler_source_test.cpp assembler_sections_test.cpp
                               assembler_cases_test.cpp assembler_writer_test.cpp
                               assembler_diagnostics_test.cpp assembler_read_ahead_test.cpp
                               assembler_pages_test.cpp assembler_read_ahead_${system_side}_test.cpp)
target_compile_definitions(assembler_tests PRIVATE
  ASSEMBLER_CASES="${CMAKE_CURRENT_SOURCE_DIR}/cases/assembler" PROJECT_ROOT="${PROJECT_SOURCE_DIR}")
target_link_libraries(assembler_tests PRIVATE assembler_core GTest::gtest_main)
gtest_discover_tests(assembler_tests TEST_PREFIX "assembler.")

if(WIN32)
  posix_only(assembler.drevolt_process "fork, signals and rlimits")
else()
  add_executable(assembler_drevolt_tests assembler_drevolt_test.cpp)
  target_compile_definitions(assembler_drevolt_tests PRIVATE DREVOLT="$<TARGET_FILE:drevolt>"
                                                             MAKE_MISSION="$<TARGET_FILE:make_mission>")
  target_link_libraries(assembler_drevolt_tests PRIVATE assembler_core GTest::gtest_main)
  add_dependencies(assembler_drevolt_tests drevolt make_mission)
  gtest_discover_tests(assembler_drevolt_tests TEST_PREFIX "assembler." PROPERTIES TIMEOUT 60)
endif()
