/*
 * POSIX and glibc wrappers: the pause and the fatal exit flush both streams before any wait, and
 * the memory size is the page count times the page size.
 */
#include "Platform.h"

#include <cstdio>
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
    // Discards input up to the line break; end of input also ends the wait, so a closed terminal
    // cannot hang it.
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

uint64_t physical_memory()
{
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0)
        return UINT64_MAX;
    return uint64_t(pages) * uint64_t(page);
}
