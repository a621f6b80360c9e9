# What only a Windows build tests: its programs under Wine beside the Linux build's, byte for
# byte on the same inputs (make windows-test builds the Linux one first), and the viewer in a
# terminal.
set(BRIEFING_LINUX_BUILD ${PROJECT_SOURCE_DIR}/build/default CACHE PATH
    "The Linux build whose programs' outputs the Windows programs' must equal")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME windows.outputs_as_on_linux
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows_outputs.py ${BRIEFING_LINUX_BUILD}
                 ${CMAKE_BINARY_DIR}/run ${PROJECT_SOURCE_DIR}/examples/mission.b)
set_tests_properties(windows.outputs_as_on_linux PROPERTIES TIMEOUT 600)

# The viewer's terminal scenario, as tests/viewer_tmux_test.cpp plays it on Linux, against
# briefview.exe under Wine in tmux.
script_test(viewer.briefview_in_tmux_under_wine 120 viewer_tmux_windows.py ${run_briefview} ${run_drevolt}
            ${PROJECT_SOURCE_DIR}/examples/mission.b)

# A Windows program that holds a file open until its standard input closes, and the programs
# run beside it: a write over that file refused in one line, the file whole; and a source saved
# in place again and again while the programs read it, answered as on Linux.
add_executable(hold_open hold_open.cpp)
target_link_options(hold_open PRIVATE -municode)
runner(hold_open)
script_test(windows.beside_other_programs 300 windows_beside.py ${BRIEFING_LINUX_BUILD} ${CMAKE_BINARY_DIR}/run
            ${PROJECT_SOURCE_DIR}/examples/mission.b)
