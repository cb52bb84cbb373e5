#include "Platform.h"

#include <cstdio>
#include <cstdlib>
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
