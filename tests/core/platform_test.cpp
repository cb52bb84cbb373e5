#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Platform.h"

namespace {

// With standard input not a terminal, a fatal exit does not wait and ends
// with the given code; it prints nothing of its own.
TEST(PlatformDeathTest, FatalExitEndsWithTheCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int code : {1, 3}) {
        EXPECT_EXIT(
            {
                std::freopen("/dev/null", "r", stdin);
                std::fprintf(stderr, "message first\n");
                fatal_exit(code);
            },
            testing::ExitedWithCode(code), "^message first\n$");
    }
}

TEST(Platform, PauseReturnsAtOnceWithoutATerminal)
{
    std::FILE* saved = std::freopen("/dev/null", "r", stdin);
    ASSERT_NE(saved, nullptr);
    platform_pause();   // would block on a terminal
    SUCCEED();
}

} // namespace
