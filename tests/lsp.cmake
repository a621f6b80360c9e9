# drevolt-lsp: its framing, documents and features in memory, the server as a process spoken to
# over pipes (its shifts beside briefedit's), and a real editor's client (Neovim, headless)
# attached to it.
find_package(nlohmann_json 3 REQUIRED)

if(WIN32)
  posix_only(lsp.core_and_process "poll and fork")
else()
  add_executable(lsp_tests lsp_core_test.cpp)
  target_link_libraries(lsp_tests PRIVATE lsp_core GTest::gtest_main)
  gtest_discover_tests(lsp_tests TEST_PREFIX "lsp.")

  add_executable(lsp_process_tests lsp_server_test.cpp)
  target_compile_definitions(lsp_process_tests PRIVATE DREVOLT_LSP="$<TARGET_FILE:drevolt-lsp>"
                                                     BRIEFEDIT="$<TARGET_FILE:briefedit>")
  target_link_libraries(lsp_process_tests PRIVATE lsp_core GTest::gtest_main)
  add_dependencies(lsp_process_tests drevolt-lsp briefedit)
  gtest_discover_tests(lsp_process_tests TEST_PREFIX "lsp." PROPERTIES TIMEOUT 60)
endif()

find_program(NVIM_PROGRAM nvim REQUIRED)
add_test(NAME lsp.neovim_client
         COMMAND ${NVIM_PROGRAM} --headless --clean -n -c "luafile ${CMAKE_CURRENT_SOURCE_DIR}/lsp_neovim.lua")
set_tests_properties(lsp.neovim_client PROPERTIES TIMEOUT 60 ENVIRONMENT
  "DREVOLT_LSP=${run_drevolt-lsp};SOURCE=${CMAKE_CURRENT_SOURCE_DIR}/cases/lsp/raid.b;SNIPPET=${PROJECT_SOURCE_DIR}/editors/neovim/drevolt-lsp.lua")

# The studio the language server opens, between a client written for it and headless Chromium.
script_test(lsp.studio_in_chromium 180 lsp_studio_browser.py
            ${CHROMIUM_PROGRAM} ${run_drevolt-lsp} ${PROJECT_SOURCE_DIR}/examples/mission.b)
# The same loop from headless Neovim through the shipped snippet.
script_test(lsp.studio_from_neovim 180 lsp_studio_neovim.py ${NVIM_PROGRAM} ${CHROMIUM_PROGRAM} ${run_drevolt-lsp}
            ${PROJECT_SOURCE_DIR}/editors/neovim/drevolt-lsp.lua ${PROJECT_SOURCE_DIR}/examples/mission.b)
# The VS Code extension, untested in VS Code here: its script at least reads as JavaScript.
add_test(NAME lsp.vscode_extension_is_javascript COMMAND ${NODE_PROGRAM} --check ${PROJECT_SOURCE_DIR}/editors/vscode/extension.js)
