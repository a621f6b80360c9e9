# The studio: its request reader and its edit history on bytes in memory; its server as a
# process over real sockets on 127.0.0.1, one script per concern sharing studio_fixture.py, and
# attacked, one test per attack; its page in a headless browser, and two studios and another
# local site in one; the logic of its page's scripts in node.
add_executable(studio_tests studio_http_request_test.cpp studio_history_test.cpp)
target_link_libraries(studio_tests PRIVATE studio GTest::gtest_main)
gtest_discover_tests(studio_tests TEST_PREFIX "studio.")

foreach(concern admission routes history events following server)
  script_test(studio.${concern} 90 studio_${concern}.py
              ${run_briefplay} ${run_drevolt} ${PROJECT_SOURCE_DIR}/examples/mission.b)
endforeach()

# Windows cannot swap two files in one step: there a save racing an edit can be lost.
set(attacks admission json bodies history slow race)
if(WIN32)
  list(REMOVE_ITEM attacks race)
  posix_only(studio.attack_race "no swap of two files in one step")
endif()
foreach(attack IN LISTS attacks)
  script_test(studio.attack_${attack} 120 studio_attacks.py ${run_briefplay} ${PROJECT_SOURCE_DIR}/examples/mission.b ${attack})
endforeach()

script_test(studio.in_chromium 180 studio_in_chromium.py
            ${CHROMIUM_PROGRAM} ${run_briefplay} ${PROJECT_SOURCE_DIR}/examples/mission.b
            ${run_briefedit})

script_test(studio.isolation_in_chromium 180 studio_isolation_in_chromium.py
            ${CHROMIUM_PROGRAM} ${run_briefplay} ${PROJECT_SOURCE_DIR}/examples/mission.b)

page_script_tests(studio studio studio_script studio_page_test.js)
