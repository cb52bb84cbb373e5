#pragma once

// Stands where the program used to run the "pause" command before a fatal
// exit: waits for Enter only when standard input is a terminal.
void platform_pause();

// Flushes output, pauses as above and ends the program with the given code.
[[noreturn]] void fatal_exit(int code);
