#pragma once

// The shared machine around a measured run: how busy it is, and the state
// of its memory, which on this virtual machine decides much of a load's time.

#include <string>

// The 1-minute load average, from /proc/loadavg (-1 if unreadable).
double load_average_1min();

// Waits, polling every few seconds, for a 1-minute load average below
// `below`; returns the seconds waited, or -1 when it gave up after
// `at_most_s`.
int wait_for_load_below(double below, int at_most_s);

// Writes to `mib` MiB of fresh memory and frees it. Memory the guest has
// not written to for a while has been handed back to the host (free page
// reporting): the first write to each page then costs a fault in the host
// as well. Pages freed just before the program starts are the ones it gets
// first, so this puts every run on memory in the same, recently used state.
void touch_memory(int mib);

// Reads a file to the end, so that it is in the page cache.
void read_file(const std::string& path);
