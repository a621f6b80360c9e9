# The studio: its server as a process over real sockets, one script per concern sharing
# studio_fixture.py; its page in a headless browser; the logic of its page's scripts in node.
find_program(CHROMIUM_PROGRAM chromium REQUIRED)

foreach(concern admission routes history events following server)
  script_test(studio.${concern} 90 studio_${concern}.py
              $<TARGET_FILE:briefplay> $<TARGET_FILE:drevolt> ${PROJECT_SOURCE_DIR}/examples/mission.b)
endforeach()

script_test(studio.in_chromium 180 studio_in_chromium.py
            ${CHROMIUM_PROGRAM} $<TARGET_FILE:briefplay> ${PROJECT_SOURCE_DIR}/examples/mission.b)

page_script_tests(studio studio studio_script studio_page_test.js)
