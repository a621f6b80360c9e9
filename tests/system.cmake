# The seam to the operating system, in process; the watcher again where the system gives no
# notices of saves, so that it polls.
add_executable(system_tests system_test.cpp)
target_link_libraries(system_tests PRIVATE briefing_system GTest::gtest_main)
gtest_discover_tests(system_tests TEST_PREFIX "system." PROPERTIES TIMEOUT 60)
if(WIN32)
  posix_only(system.signals "kill and pipes")
  posix_only(system.file_watch_polled "seccomp and inotify")
else()
  target_sources(system_tests PRIVATE system_signals_posix_test.cpp)
  add_test(NAME system.file_watch_polled COMMAND without_inotify $<TARGET_FILE:system_tests> --gtest_filter=file_watch_test.*)
  set_tests_properties(system.file_watch_polled PROPERTIES TIMEOUT 60)
endif()
