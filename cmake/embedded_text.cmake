# Text files built into a target at build time: embedded_text(TARGET HEADER NAMESPACE NAME FILE...)
# defines the constant NAME, declared in HEADER, as the files' bytes (see embed_text.cmake). The
# files, in their order, are kept in the target's property embedded_NAME for the tests.
function(embedded_text target header namespace name)
  set(files)
  foreach(file IN LISTS ARGN)
    list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded_${name}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DHEADER=${header} -DNAMESPACE=${namespace} -DNAME=${name}
            -DROOT=${PROJECT_SOURCE_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake -- ${files}
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
    COMMENT "Embedding ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
  set_property(TARGET ${target} PROPERTY embedded_${name} ${files})
endfunction()
