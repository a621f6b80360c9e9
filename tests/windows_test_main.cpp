// GoogleTest's main for the Windows test programs: the result told, the process ends at once.
// Under Wine a process whose threads have all been joined can still hang in the steps of its
// exit; the tests' result is what counts.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    return result;
}
