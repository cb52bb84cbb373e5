#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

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

// What standard input is, for the pause below: a pipe or a terminal, each
// holding two typed lines.
enum class Input { Pipe, Terminal };

// Points standard input at a pipe or a terminal with "typed\nafter\n"
// waiting in it; false when this machine has no terminals to give.
bool input_with_two_lines(Input kind)
{
    int reader = -1;
    int writer = -1;
    if (kind == Input::Pipe) {
        int ends[2];
        if (pipe(ends) != 0)
            return false;
        reader = ends[0];
        writer = ends[1];
    } else {
        writer = posix_openpt(O_RDWR | O_NOCTTY);
        if (writer < 0 || grantpt(writer) != 0 || unlockpt(writer) != 0)
            return false;
        reader = open(ptsname(writer), O_RDWR | O_NOCTTY);
        if (reader < 0)
            return false;
    }
    const char typed[] = "typed\nafter\n";
    // The writing end stays open: a pause that reads too far would wait.
    return write(writer, typed, sizeof typed - 1) == ssize_t(sizeof typed - 1) && dup2(reader, STDIN_FILENO) == 0;
}

// Without a terminal the pause prints nothing and reads nothing; on a
// terminal it asks for Enter and takes exactly the line typed.
TEST(PlatformDeathTest, PauseWaitsForALineOnlyOnATerminal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        Input input;
        const char* expected;   // what the pause printed, then what input still holds
    } cases[] = {
        {Input::Pipe, "^left: typed\n$"},
        {Input::Terminal, "^Press Enter to continue \\. \\. \\.\nleft: after\n$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input == Input::Pipe ? "pipe" : "terminal");
        EXPECT_EXIT(
            {
                if (!input_with_two_lines(c.input)) {
                    std::fprintf(stderr, "no %s\n", c.input == Input::Pipe ? "pipe" : "terminal");
                    std::_Exit(2);
                }
                dup2(STDERR_FILENO, STDOUT_FILENO);   // the death test sees only stderr
                platform_pause();
                std::string rest;
                for (int ch; (ch = std::getchar()) != '\n' && ch != EOF;)
                    rest += char(ch);
                std::fprintf(stderr, "left: %s\n", rest.c_str());
                std::fflush(stderr);
                std::_Exit(0);
            },
            testing::ExitedWithCode(0), c.expected);
    }
}

} // namespace
