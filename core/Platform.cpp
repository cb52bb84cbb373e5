#include "Platform.h"

#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>

void platform_pause()
{
    std::fflush(stdout);
    std::fflush(stderr);
    if (!isatty(STDIN_FILENO))
        return;
    std::printf("Press Enter to continue . . .\n");
    std::fflush(stdout);
    int c;
    while ((c = std::getchar()) != '\n' && c != EOF) {
    }
}

void fatal_exit(int code)
{
    platform_pause();
    std::exit(code);
}

void tune_allocator_for_large_buffers()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

std::string tunables_with_huge_pages(const char* current)
{
    const std::string now = current ? current : "";
    if (now.find("glibc.malloc.hugetlb") != std::string::npos)
        return {};
    return now.empty() ? std::string("glibc.malloc.hugetlb=1")
                       : now + ":glibc.malloc.hugetlb=1";
}

namespace {

// "always" or "madvise" selected: malloc's madvise then gets huge pages.
bool kernel_offers_huge_pages()
{
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    return modes.find("[always]") != std::string::npos
        || modes.find("[madvise]") != std::string::npos;
}

} // namespace

void rerun_with_huge_pages(char** argv)
{
    // A second start that still lacks the setting (glibc ignoring it) must
    // not start a third.
    static const char guard[] = "LUMIGRAIN_HUGE_PAGES_TRIED";
    if (std::getenv(guard) || !argv || !argv[0])
        return;
    const std::string tunables = tunables_with_huge_pages(std::getenv("GLIBC_TUNABLES"));
    if (tunables.empty() || !kernel_offers_huge_pages())
        return;
    const char* before = std::getenv("GLIBC_TUNABLES");
    const std::string saved = before ? before : "";
    setenv(guard, "1", 1);
    setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
    std::fflush(stdout);
    std::fflush(stderr);
    execv("/proc/self/exe", argv);
    // Not started again: carry on with the environment as it was.
    if (before)
        setenv("GLIBC_TUNABLES", saved.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
    unsetenv(guard);
}
