#!/usr/bin/env bash
# Two settings that the C library and the OpenMP runtime read only when a
# program starts, given to the program, the tests and the benchmarks:
# - GLIBC_TUNABLES=glibc.malloc.hugetlb=1: glibc's allocator asks the kernel
#   for transparent huge pages (2 MB) on the memory it maps. On a virtual
#   machine the first write to each fresh 4 KB page costs several
#   microseconds: a new 256^3 texture (64 MB, cleared by OpenGL on one
#   thread) took 200 ms and a 512^3 one 1.5 s; with huge pages a tenth.
# - GOMP_SPINCOUNT=10000: OpenMP's idle threads spin about 0.2 ms for more
#   work before they sleep. The runtime's default (milliseconds) let idle
#   threads take, on a busy machine, the cores the working ones needed;
#   sleeping at once made every parallel loop wait about 0.1 ms for its
#   threads to wake, most of the time of a small job such as an iso-surface
#   of a 64^3 grid.
# What the environment already says is kept: other tunables get the huge
# pages added, a hugetlb tunable given stays, and a GOMP_SPINCOUNT or
# OMP_WAIT_POLICY given (even empty) leaves the spinning to it.
#
# Sourced, it exports them into the shell; run with a command,
#   scripts/start-settings.sh PROGRAM [ARG...]
# it runs the command with them.

case ":${GLIBC_TUNABLES:-}:" in
  *:glibc.malloc.hugetlb=*) ;;
  *) export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1" ;;
esac
if [ -z "${GOMP_SPINCOUNT+set}" ] && [ -z "${OMP_WAIT_POLICY+set}" ]; then
  export GOMP_SPINCOUNT=10000
fi

if [ "${BASH_SOURCE[0]}" = "$0" ] && [ $# -gt 0 ]; then
  exec "$@"
fi
