# briefplay: the core and every drawing in memory (golden screens and pictures in
# cases/playback), the program as a process on files, in a terminal (tmux) and its web page in
# a headless browser.
find_package(nlohmann_json 3 REQUIRED)
find_program(XMLLINT_PROGRAM xmllint REQUIRED)
find_program(CHROMIUM_PROGRAM chromium REQUIRED)

add_executable(playback_tests playback_timeline_test.cpp playback_frames_test.cpp)
target_compile_definitions(playback_tests PRIVATE
  PLAYBACK_CASES="${CMAKE_CURRENT_SOURCE_DIR}/cases/playback"
  EXAMPLE_SOURCE="${PROJECT_SOURCE_DIR}/examples/mission.b")
target_link_libraries(playback_tests PRIVATE playback_core assembler_core scripted_keys
                      nlohmann_json::nlohmann_json GTest::gtest_main)
gtest_discover_tests(playback_tests TEST_PREFIX "playback.")

file(GLOB playback_pictures ${CMAKE_CURRENT_SOURCE_DIR}/cases/playback/*.svg)
add_test(NAME playback.golden_pictures_are_well_formed_xml COMMAND ${XMLLINT_PROGRAM} --noout ${playback_pictures})

if(WIN32)
  posix_only(playback.briefplay_process "fork and signals")
else()
  add_executable(playback_process_tests playback_process_test.cpp)
  target_compile_definitions(playback_process_tests PRIVATE BRIEFPLAY_BINARY="$<TARGET_FILE:briefplay>"
    DREVOLT_BINARY="$<TARGET_FILE:drevolt>" EXAMPLE_SOURCE="${PROJECT_SOURCE_DIR}/examples/mission.b"
    XMLLINT_BINARY="${XMLLINT_PROGRAM}")
  target_link_libraries(playback_process_tests PRIVATE playback_core nlohmann_json::nlohmann_json GTest::gtest_main)
  add_dependencies(playback_process_tests briefplay drevolt)
  gtest_discover_tests(playback_process_tests TEST_PREFIX "playback." PROPERTIES TIMEOUT 60)
endif()

script_test(playback.terminal_in_tmux 120 playback_tmux.py
            ${run_briefplay} ${run_drevolt} ${PROJECT_SOURCE_DIR}/examples/mission.b)

script_test(playback.web_page_in_chromium 180 playback_browser.py
            ${CHROMIUM_PROGRAM} ${run_briefplay} ${run_drevolt} ${PROJECT_SOURCE_DIR}/examples/mission.b)

script_test(playback.watch_in_tmux 60 playback_watch_tmux.py
            ${run_briefplay} ${PROJECT_SOURCE_DIR}/examples/mission.b)

# The same where inotify cannot be had: briefplay looks at the file instead.
if(WIN32)
  posix_only(playback.watch_in_tmux_without_inotify "seccomp and inotify")
else()
  add_executable(without_inotify without_inotify.cpp)
  script_test(playback.watch_in_tmux_without_inotify 60 playback_watch_tmux.py
              ${run_briefplay} ${PROJECT_SOURCE_DIR}/examples/mission.b $<TARGET_FILE:without_inotify>)
endif()

page_script_tests(playback playback_core page_script playback_page_test.js)

# A large source saved in place again and again, under the studio and --watch.
script_test(playback.saves_in_place 120 playback_saves_in_place.py
            ${run_briefplay} ${run_make_mission})
