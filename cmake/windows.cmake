# What a Windows build adds: every program and test linked statically against the C++, GCC and
# thread runtimes, so that it needs no DLL beyond Windows' own; each program carries a manifest
# that makes its code page UTF-8 (arguments and narrow names as UTF-8, as on Linux) and has its
# standard streams in binary mode, so that what it writes there is the bytes Linux writes.

# nlohmann-json, header-only, comes from Debian's package for the build machine, seen through a
# prefix of links in the build folder so that nothing else of the build machine's /usr shows.
set(windows_deps ${PROJECT_BINARY_DIR}/deps)
file(MAKE_DIRECTORY ${windows_deps}/prefix/include ${windows_deps}/prefix/share/cmake)
file(CREATE_LINK /usr/include/nlohmann ${windows_deps}/prefix/include/nlohmann SYMBOLIC)
file(CREATE_LINK /usr/share/cmake/nlohmann_json ${windows_deps}/prefix/share/cmake/nlohmann_json SYMBOLIC)
list(APPEND CMAKE_FIND_ROOT_PATH ${windows_deps}/prefix)

add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 UNICODE _UNICODE)
add_link_options(-static)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/program.rc.in ${PROJECT_BINARY_DIR}/program.rc @ONLY)
add_library(binary_streams OBJECT ${PROJECT_SOURCE_DIR}/files/binary_streams_windows.cpp)

function(windows_program name)
  target_sources(${name} PRIVATE ${PROJECT_BINARY_DIR}/program.rc)
  target_link_libraries(${name} PRIVATE binary_streams)
endfunction()
