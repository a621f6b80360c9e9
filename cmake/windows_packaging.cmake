# The Windows zip, build/windows/briefing-tools-VERSION-win64.zip: the six programs in bin\,
# the man pages as web pages in doc\man\, the README and copyright in doc\, the example and
# the editors' snippets beside them. Names stay as on Linux; nothing needs installing.
set(man_pages drevolt.1 briefview.1 debrief.1 briefplay.1 drevolt-lsp.1 briefedit.1 briefing-source.5)
find_program(MANDOC_PROGRAM mandoc REQUIRED)
set(man_html)
foreach(page IN LISTS man_pages)
  set(html ${PROJECT_BINARY_DIR}/man/${page}.html)
  # A page's references to the others link to their files beside it.
  add_custom_command(OUTPUT ${html}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
                     COMMAND ${MANDOC_PROGRAM} -Thtml -Oman=%N.%S.html ${PROJECT_SOURCE_DIR}/man/${page} > ${html}
                     DEPENDS ${PROJECT_SOURCE_DIR}/man/${page} VERBATIM)
  list(APPEND man_html ${html})
endforeach()
add_custom_target(man_html ALL DEPENDS ${man_html})
install(FILES ${man_html} DESTINATION doc/man)
install(FILES README.md cmake/debian/copyright DESTINATION doc)
install(FILES examples/mission.b DESTINATION examples)
install(DIRECTORY editors DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${package_name})
set(CPACK_PACKAGE_FILE_NAME ${package_name}-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES TRUE)
include(CPack)

add_test(NAME install.windows_zip
         COMMAND ${PROJECT_SOURCE_DIR}/tests/windows_zip_check.sh ${CMAKE_BINARY_DIR} ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(install.windows_zip PROPERTIES TIMEOUT 300)
