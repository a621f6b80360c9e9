# Writes OUTPUT, a C++ file defining the constant NAME (in NAMESPACE, declared in HEADER) as the
# bytes of the files given after "--", one after another, each after the first preceded by a
# newline: a blank line parts files that end in one. ROOT is the project's folder, which the
# comment names the files from. Run by embedded_text() at build time.
set(files)
set(after_dashes FALSE)
foreach(k RANGE ${CMAKE_ARGC})
  if(after_dashes AND DEFINED CMAKE_ARGV${k})
    list(APPEND files "${CMAKE_ARGV${k}}")
  elseif("${CMAKE_ARGV${k}}" STREQUAL "--")
    set(after_dashes TRUE)
  endif()
endforeach()

set(hex "")
foreach(file IN LISTS files)
  file(READ "${file}" bytes HEX)
  if(bytes MATCHES "^(..)*00")
    message(FATAL_ERROR "${file} holds a NUL byte, which would end the text there")
  endif()
  if(NOT hex STREQUAL "")
    string(APPEND hex "0a")
  endif()
  string(APPEND hex "${bytes}")
endforeach()

# Each byte as \xNN, 32 to a line of adjacent literals.
string(REGEX REPLACE "(................................................................)" "\\1\n" lines "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" lines "${lines}")
string(REGEX REPLACE "([^\n]+)" "    \"\\1\"" lines "${lines}")
set(sources "")
foreach(file IN LISTS files)
  file(RELATIVE_PATH name "${ROOT}" "${file}")
  string(APPEND sources " ${name}")
endforeach()
file(WRITE "${OUTPUT}"
  "// Made at build time from${sources}; edit those.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace ${NAMESPACE} {\n\n"
  "const char* const ${NAME} =\n${lines}\"\";\n\n"
  "}  // namespace ${NAMESPACE}\n")
