#pragma once

#include <string>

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

// Runs this program again, once, with two settings that the C library and
// the OpenMP runtime read only at start-up:
// - glibc's allocator asks the kernel for transparent huge pages (2 MB) on
//   the memory it maps. On a virtual machine the first write to each fresh
//   4 KB page costs several microseconds, so a new 256^3 texture (64 MB,
//   cleared by OpenGL on one thread) used to take 200 ms and a 512^3 one
//   1.5 s; with huge pages a tenth of that.
// - OpenMP's idle threads spin only briefly (GOMP_SPINCOUNT, about 0.2 ms
//   here) before they sleep. With the runtime's own default
//   (milliseconds of spinning) threads left idle took, on a busy machine,
//   the cores the working ones needed, and the voxel loops ran several
//   times slower; sleeping at once made every parallel loop wait about
//   0.1 ms for its threads to wake, most of the time of a small job such
//   as an iso-surface of a 64^3 grid, which runs several loops in a row.
// A setting the environment already gives is kept (an OMP_WAIT_POLICY given
// keeps the runtime's spinning as that policy sets it). Returns when there is
// nothing to add, or when the program cannot be started again (it then runs
// as it is).
void rerun_with_start_settings(char** argv);

// The GOMP_SPINCOUNT given at start-up: busy-wait rounds of an idle thread.
constexpr const char* kIdleThreadSpins = "10000";

// Whether the kernel gives transparent huge pages to memory that asks for
// them ("always" or "madvise" selected).
bool kernel_offers_huge_pages();

// The GLIBC_TUNABLES value that asks for huge pages, keeping the settings
// already in `current` (null or empty when none); empty when `current`
// already says how huge pages are to be used.
std::string tunables_with_huge_pages(const char* current);
