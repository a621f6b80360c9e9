# debrief: its core in memory (round trips through the assembler core included) and the
# program as a process on files in a temporary folder.
add_executable(debrief_tests debrief_text_test.cpp debrief_read_test.cpp debrief_round_trip_test.cpp
  debrief_sharing_test.cpp)
target_compile_definitions(debrief_tests PRIVATE EXAMPLE_SOURCE="${PROJECT_SOURCE_DIR}/examples/mission.b")
target_link_libraries(debrief_tests PRIVATE debrief_core assembler_core GTest::gtest_main)
gtest_discover_tests(debrief_tests TEST_PREFIX "debrief.")

if(WIN32)
  posix_only(debrief.debrief_process "fork, signals and rlimits")
else()
  add_executable(debrief_process_tests debrief_process_test.cpp)
  target_compile_definitions(debrief_process_tests PRIVATE
    DEBRIEF_BINARY="$<TARGET_FILE:debrief>" DREVOLT_BINARY="$<TARGET_FILE:drevolt>"
    MAKE_MISSION="$<TARGET_FILE:make_mission>")
  target_link_libraries(debrief_process_tests PRIVATE GTest::gtest_main)
  add_dependencies(debrief_process_tests debrief drevolt make_mission)
  gtest_discover_tests(debrief_process_tests TEST_PREFIX "debrief." PROPERTIES TIMEOUT 60)
endif()

# drevolt's dump and debrief's source on a terminal (tmux) and into pipes and files.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME debrief.controls_on_terminal COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/controls_on_terminal.py
         ${run_drevolt} ${run_debrief} ${PROJECT_SOURCE_DIR}/examples/mission.b)
set_tests_properties(debrief.controls_on_terminal PROPERTIES TIMEOUT 60)
