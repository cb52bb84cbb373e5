/*
 * Prepares the machine before a timed run: reads the 1-minute load average from /proc/loadavg,
 * polls until it falls below a bound, writes over fresh memory and then frees it, and reads a file
 * through to the end.
 */
#include "MachineState.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

double load_average_1min()
{
    std::ifstream in("/proc/loadavg");
    double load = -1;
    in >> load;
    return load;
}

int wait_for_load_below(double below, int at_most_s)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
        // The load is checked before the time limit, so a load already low returns 0 at once; an
        // unreadable file gives -1, which is below any positive bound.
        if (load_average_1min() < below)
            return int(waited.count());
        if (waited.count() >= at_most_s)
            return -1;
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
}

void touch_memory(int mib)
{
    if (mib <= 0)
        return;
    const std::size_t bytes = std::size_t(mib) << 20;
    std::unique_ptr<char[]> block(new char[bytes]);
    std::memset(block.get(), 1, bytes);
    // Read back, or the compiler may drop the writes to memory freed unread.
    volatile char sink = block[bytes - 1];
    (void)sink;
}

void read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    while (in.read(chunk.data(), std::streamsize(chunk.size())) || in.gcount() > 0) {
    }
}
