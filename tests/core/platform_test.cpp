#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// Started by the cases below through a second start of this test program:
// prints what the second start sees, so the parent can check it.
TEST(PlatformRerun, DISABLED_ProbePrintsItsEnvironment)
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    const char* spin = std::getenv("GOMP_SPINCOUNT");
    std::string name;   // as ps and pkill list the process
    std::getline(std::ifstream("/proc/self/comm"), name);
    std::fprintf(stderr, "probe tunables=[%s] spin=[%s] name=[%s]\n", tunables ? tunables : "", spin ? spin : "",
                 name.c_str());
    std::fflush(stderr);
    std::_Exit(0);
}

// The program starts again once, under its own name, with huge pages asked
// for and briefly spinning OpenMP threads, keeping the settings it was
// given and its arguments, and never loops; settings already there, or a
// start already tried, leave it running as it is.
TEST(PlatformRerunDeathTest, StartsAgainOnceWithItsSettings)
{
    if (!kernel_offers_huge_pages())
        GTEST_SKIP() << "this kernel offers no transparent huge pages";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* tunables;   // null: unset
        const char* wait;       // OMP_WAIT_POLICY, null: unset
        const char* spin;       // GOMP_SPINCOUNT, null: unset
        bool tried;             // a second start already happened
        const char* expected;   // stderr of the run
        int code;
    } cases[] = {
        {nullptr, nullptr, nullptr, false,
         "^probe tunables=\\[glibc\\.malloc\\.hugetlb=1\\] spin=\\[10000\\] name=\\[platform_test\\]\n$", 0},
        {nullptr, nullptr, "500", false,
         "^probe tunables=\\[glibc\\.malloc\\.hugetlb=1\\] spin=\\[500\\] name=\\[platform_test\\]\n$", 0},
        {"glibc.malloc.trim_threshold=4000000", "active", nullptr, false,
         "^probe tunables=\\[glibc\\.malloc\\.trim_threshold=4000000:glibc\\.malloc\\.hugetlb=1\\] spin=\\[\\] "
         "name=\\[platform_test\\]\n$",
         0},
        {"glibc.malloc.hugetlb=0", nullptr, nullptr, false,
         "^probe tunables=\\[glibc\\.malloc\\.hugetlb=0\\] spin=\\[10000\\] name=\\[platform_test\\]\n$", 0},
        {"glibc.malloc.hugetlb=0", "active", nullptr, false, "^not started again\n$", 7},
        {"glibc.malloc.hugetlb=0", nullptr, "500", false, "^not started again\n$", 7},
        {nullptr, nullptr, nullptr, true, "^not started again\n$", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tunables ? c.tunables : "(unset)") + " / " + (c.wait ? c.wait : "(unset)") + " / "
                     + (c.spin ? c.spin : "(unset)"));
        const auto start_again = [&c] {
            if (c.tunables)
                setenv("GLIBC_TUNABLES", c.tunables, 1);
            else
                unsetenv("GLIBC_TUNABLES");
            if (c.wait)
                setenv("OMP_WAIT_POLICY", c.wait, 1);
            else
                unsetenv("OMP_WAIT_POLICY");
            if (c.spin)
                setenv("GOMP_SPINCOUNT", c.spin, 1);
            else
                unsetenv("GOMP_SPINCOUNT");
            if (c.tried)
                setenv("LUMIGRAIN_START_SETTINGS_TRIED", "1", 1);
            else
                unsetenv("LUMIGRAIN_START_SETTINGS_TRIED");
            static char self[] = "/proc/self/exe";
            static char filter[] = "--gtest_filter=PlatformRerun.DISABLED_ProbePrintsItsEnvironment";
            static char disabled[] = "--gtest_also_run_disabled_tests";
            char* argv[] = {self, filter, disabled, nullptr};
            rerun_with_start_settings(argv);
            std::fprintf(stderr, "not started again\n");
            std::fflush(stderr);
            std::_Exit(7);
        };
        EXPECT_EXIT(start_again(), testing::ExitedWithCode(c.code), c.expected);
    }
}

} // namespace
