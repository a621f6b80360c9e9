# The studio: its request reader on bytes in memory; the server as a process attacked over real
# sockets on 127.0.0.1, one test per attack; two studios and another local site in one headless
# Chromium.
add_executable(studio_tests studio_http_request_test.cpp)
target_link_libraries(studio_tests PRIVATE studio GTest::gtest_main)
gtest_discover_tests(studio_tests TEST_PREFIX "studio.")

foreach(attack admission json bodies history slow)
  script_test(studio.attack_${attack} 120 studio_attacks.py $<TARGET_FILE:briefplay> ${PROJECT_SOURCE_DIR}/examples/mission.b ${attack})
endforeach()

script_test(studio.isolation_in_chromium 180 studio_isolation_in_chromium.py
            ${CHROMIUM_PROGRAM} $<TARGET_FILE:briefplay> ${PROJECT_SOURCE_DIR}/examples/mission.b)
