#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

// A benchmark that needs a display runs itself again under `xvfb-run -a`
// (a 1600 x 1200 screen) when there is none; `name` is for the message
// when that cannot be done.
inline void ensure_display(int argc, char** argv, const char* name)
{
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("LUMIGRAIN_BENCH_XVFB"))
        return;
    setenv("LUMIGRAIN_BENCH_XVFB", "1", 1);
    std::vector<char*> args;
    static char xvfb[] = "xvfb-run", auto_num[] = "-a", screen_opt[] = "-s", screen[] = "-screen 0 1600x1200x24";
    args.push_back(xvfb);
    args.push_back(auto_num);
    args.push_back(screen_opt);
    args.push_back(screen);
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    std::fflush(stdout);
    execvp(args[0], args.data());
    std::fprintf(stderr, "%s: no display and no xvfb-run\n", name);
}
