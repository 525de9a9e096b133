// Some platform state lives once per process: the audio output, for one, is opened with the
// driver the environment names at the moment of first use and stays so. A case that needs
// its own such state runs in a fresh copy of the test program, whether the program runs one
// test (as under ctest) or all of them.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace kestsss::test {

// Runs `body` and ends the process: exit code 0 when every expectation in it held, else 1
// after writing each failure to stderr, where the parent test shows it. Ends with _Exit, so
// no static destructor races a library's threads: whatever must reach a file (the disk audio
// driver's output) the body closes itself.
template <typename Body>
[[noreturn]] void RunAndExit(Body&& body) {
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        body();
    }
    bool failed = false;
    for (int i = 0; i < results.size(); ++i) {
        const testing::TestPartResult& result = results.GetTestPartResult(i);
        if (!result.failed())
            continue;
        failed = true;
        std::cerr << (result.file_name() != nullptr ? result.file_name() : "?") << ":"
                  << result.line_number() << ": " << result.message() << "\n";
    }
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(failed ? 1 : 0);
}

}  // namespace kestsss::test

// Runs the callable given (a lambda, whose commas the macro takes in its stride) in a fresh
// copy of this test program, a death test in the style that starts the program anew, and
// expects every expectation in it to hold and nothing to be written to stderr: a library's
// error message on the terminal is a fault too.
#define EXPECT_IN_FRESH_PROCESS(...)                                                          \
    do {                                                                                      \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                       \
        EXPECT_EXIT(::kestsss::test::RunAndExit((__VA_ARGS__)), ::testing::ExitedWithCode(0), \
                    "^$");                                                                    \
    } while (false)
