add_executable(format_tests format_image_test.cpp format_cp437_test.cpp format_text_panels_test.cpp)
target_link_libraries(format_tests PRIVATE briefing_format GTest::gtest_main)
gtest_discover_tests(format_tests TEST_PREFIX "format.")
