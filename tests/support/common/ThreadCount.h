#pragma once

#include <omp.h>

// Runs fn with the voxel loops limited to `threads` OpenMP threads (also
// more than the machine has cores) and restores the limit afterwards.
template <class Fn>
auto with_threads(int threads, Fn&& fn)
{
    struct Restore {
        int before;
        ~Restore() { omp_set_num_threads(before); }
    } restore{omp_get_max_threads()};
    omp_set_num_threads(threads);
    return fn();
}
