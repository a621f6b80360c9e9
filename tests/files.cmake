# Whole-file reading and never-replacing writes on a temporary folder.
add_executable(files_tests files_test.cpp refused_memory.cpp)
target_link_libraries(files_tests PRIVATE files GTest::gtest_main)
gtest_discover_tests(files_tests TEST_PREFIX "files.")
