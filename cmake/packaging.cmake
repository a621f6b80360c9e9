# Installing and packaging. The programs' install rules stand beside their targets; here are
# the man pages, the bash completion, the example mission and the Debian package (on Windows,
# the zip: windows_packaging.cmake). Every
# destination is relative, so --prefix and DESTDIR both work.
set(package_name briefing-tools)  # Debian names allow no underscore
set(CMAKE_INSTALL_DOCDIR "share/doc/${package_name}" CACHE PATH "Documentation (DATAROOTDIR/doc/${package_name})")
include(GNUInstallDirs)
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_packaging.cmake)
  return()
endif()

install(FILES man/drevolt.1 man/briefview.1 man/debrief.1 man/briefplay.1 man/drevolt-lsp.1 man/briefedit.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES man/briefing-source.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES examples/mission.b DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES README.md cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The extension's modules, fetched by npm where it is tried, are not ours to ship.
install(DIRECTORY editors DESTINATION ${CMAKE_INSTALL_DOCDIR}
        PATTERN node_modules EXCLUDE PATTERN package-lock.json EXCLUDE PATTERN .gitignore EXCLUDE)
foreach(program drevolt briefview debrief briefplay drevolt-lsp briefedit)
  install(FILES completion/briefing-tools.bash RENAME ${program}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endforeach()

# cpack -G DEB: the runtime dependencies (ncursesw among them) come from dpkg-shlibdeps; the
# package is shaped so that lintian finds nothing to say (tests/install_check.sh runs it).
set(CPACK_PACKAGE_NAME ${package_name})
set(CPACK_PACKAGE_VENDOR "The briefing tools project")
set(CPACK_PACKAGE_CONTACT "The briefing tools project <briefing-tools@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Assembler, viewer, disassembler and player for X-Wing mission briefing files")
set(CPACK_PACKAGE_DESCRIPTION "drevolt assembles a briefing source (.b) into the game's briefing
file, briefview browses a briefing file on an 80 x 25 terminal screen,
debrief turns a briefing file back into a source that assembles to the
same bytes, briefplay plays a briefing as the pilot sees it: in the
terminal, as SVG pictures, as a web page or as JSON, drevolt-lsp gives
editors drevolt's diagnostics and what each number of a source names, and
briefedit makes one edit to a source, changing nothing else in it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first Debian revision of the upstream version: its changes are told in changelog.Debian.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# Tools beside the game, not the game: "games" is for packages that bring one.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_BRIEFING_DEBIAN ${PROJECT_SOURCE_DIR}/cmake/debian)  # the changelog and the overrides
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_staging.cmake)
include(CPack)

# The install tree, the man pages and the package checked as a user meets them; skipped only
# when a tool it needs is missing.
if(NOT BRIEFING_FUZZ)
  add_test(NAME install.tree_man_pages_and_package
           COMMAND ${PROJECT_SOURCE_DIR}/tests/install_check.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install.tree_man_pages_and_package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
