# Run by cpack on the Debian package's staging tree before it is packed: the man pages and the
# changelog compressed as Debian wants them (gzip at its best, without a name or a time inside),
# and lintian's overrides.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/usr/share/man/*.[1-9]")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(changelog "${CPACK_TEMPORARY_DIRECTORY}/usr/share/doc/${CPACK_PACKAGE_NAME}/changelog.Debian")
file(COPY_FILE "${CPACK_BRIEFING_DEBIAN}/changelog" "${changelog}")
execute_process(COMMAND gzip -9nf "${changelog}" COMMAND_ERROR_IS_FATAL ANY)
file(MAKE_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}/usr/share/lintian/overrides")
file(COPY_FILE "${CPACK_BRIEFING_DEBIAN}/lintian-overrides"
     "${CPACK_TEMPORARY_DIRECTORY}/usr/share/lintian/overrides/${CPACK_PACKAGE_NAME}")
