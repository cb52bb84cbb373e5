#pragma once

#include <cstdint>

// Stands where the program used to run the "pause" command before a fatal
// exit: waits for Enter only when standard input is a terminal.
void platform_pause();

// Flushes output, pauses as above and ends the program with the given code.
[[noreturn]] void fatal_exit(int code);

// Lets buffers up to 32 MB (texture slices, OpenGL's vertex and scene
// buffers) come from the heap and be reused, and keeps up to 64 MB of freed
// heap: freshly mapped memory costs a page fault a page, on a virtual
// machine more than the work done in it. glibc moves its own thresholds
// there once it has freed a mapped buffer of that size; set at start, the
// drawing speed does not depend on what the program happened to free.
void tune_allocator_for_large_buffers();

// The machine's physical memory in bytes; UINT64_MAX when it cannot be told.
uint64_t physical_memory();
