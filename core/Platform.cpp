#include "Platform.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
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

std::string tunables_with_huge_pages(const char* current)
{
    const std::string now = current ? current : "";
    if (now.find("glibc.malloc.hugetlb") != std::string::npos)
        return {};
    return now.empty() ? std::string("glibc.malloc.hugetlb=1")
                       : now + ":glibc.malloc.hugetlb=1";
}

bool kernel_offers_huge_pages()
{
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    return modes.find("[always]") != std::string::npos
        || modes.find("[madvise]") != std::string::npos;
}

namespace {

// Sets or, with `value` null, removes a variable of the environment.
void put_environment(const char* name, const char* value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

} // namespace

void rerun_with_start_settings(char** argv)
{
    // A second start that still lacks a setting (a runtime ignoring it)
    // must not start a third.
    static const char guard[] = "LUMIGRAIN_START_SETTINGS_TRIED";
    if (std::getenv(guard) || !argv || !argv[0])
        return;
    const char* tunables_before = std::getenv("GLIBC_TUNABLES");
    const char* spin_before = std::getenv("GOMP_SPINCOUNT");
    const std::string saved_tunables = tunables_before ? tunables_before : "";
    const std::string saved_spin = spin_before ? spin_before : "";
    const std::string tunables = kernel_offers_huge_pages()
        ? tunables_with_huge_pages(tunables_before) : std::string();
    // A wait policy or spin count given is the user's choice.
    const bool add_spin = !spin_before && !std::getenv("OMP_WAIT_POLICY");
    if (tunables.empty() && !add_spin)
        return;
    setenv(guard, "1", 1);
    if (!tunables.empty())
        setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
    if (add_spin)
        setenv("GOMP_SPINCOUNT", kIdleThreadSpins, 1);
    std::fflush(stdout);
    std::fflush(stderr);
    // The program's own file, by its real path: started through
    // /proc/self/exe it would be listed as "exe" by ps, top and pkill.
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (!error && !self.empty())
        execv(self.c_str(), argv);
    execv("/proc/self/exe", argv);   // the file is gone or renamed
    // Not started again: carry on with the environment as it was.
    put_environment("GLIBC_TUNABLES", tunables_before ? saved_tunables.c_str() : nullptr);
    put_environment("GOMP_SPINCOUNT", spin_before ? saved_spin.c_str() : nullptr);
    unsetenv(guard);
}
