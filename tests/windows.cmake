# What only a Windows build tests: its programs under Wine beside the Linux build's, byte for
# byte on the same inputs (make windows-test builds the Linux one first).
set(BRIEFING_LINUX_BUILD ${PROJECT_SOURCE_DIR}/build/default CACHE PATH
    "The Linux build whose programs' outputs the Windows programs' must equal")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME windows.outputs_as_on_linux
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows_outputs.py ${BRIEFING_LINUX_BUILD}
                 ${CMAKE_BINARY_DIR}/run ${PROJECT_SOURCE_DIR}/examples/mission.b)
set_tests_properties(windows.outputs_as_on_linux PROPERTIES TIMEOUT 600)
