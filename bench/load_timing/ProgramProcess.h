#pragma once

// The measured program, as a child process of our own.

#include <string>
#include <vector>

#include <sys/types.h>

class ProgramProcess {
public:
    // fork + exec of argv[0] (searched in PATH) in `directory`; the
    // environment is ours, its stdout goes to our stderr.
    ProgramProcess(const std::string& directory, const std::vector<std::string>& argv);
    ~ProgramProcess();   // stops it if it still runs
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool started() const { return pid_ > 0; }
    bool running();
    // CPU time used so far (user + system, all threads), in clock ticks.
    long long cpu_ticks() const;
    // SIGTERM, then SIGKILL if it has not ended within a few seconds.
    void stop();

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};
