/*
 * Runs the measured program as a forked child. running polls waitpid without blocking and latches
 * ended_ once the child is reaped, so neither running nor stop waits for its pid again; cpu_ticks
 * reads the child's time from /proc.
 */
#include "ProgramProcess.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

ProgramProcess::ProgramProcess(const std::string& directory, const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // Its messages go with ours to stderr: stdout carries the figures.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        if (chdir(directory.c_str()) != 0) {
            std::perror(directory.c_str());
            // _exit skips the atexit handlers and the stdio buffers that the child copied from
            // this process.
            _exit(127);
        }
        execvp(args[0], args.data());
        std::perror(args[0]);
        _exit(127);
    }
}

ProgramProcess::~ProgramProcess() { stop(); }

bool ProgramProcess::running()
{
    if (pid_ <= 0 || ended_)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_)
        ended_ = true;
    return !ended_;
}

long long ProgramProcess::cpu_ticks() const
{
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces: fields count from its closing ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // close + 2 skips the ')' and the space after it, so the first field read is field 3, the
    // state; utime and stime are fields 14 and 15.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoll(field);
        if (i == 15)
            stime = std::stoll(field);
    }
    return utime + stime;
}

void ProgramProcess::stop()
{
    if (!running())
        return;
    kill(pid_, SIGTERM);
    // Up to 100 polls 50 ms apart: about five seconds for SIGTERM before SIGKILL.
    for (int i = 0; i < 100 && running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        ended_ = true;
    }
}
