#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The hardening tests, both with clang:
#  1. build-asan/: everything built with AddressSanitizer and UndefinedBehaviorSanitizer,
#     then the core and window tests (not the end-to-end ones) with leak checking;
#  2. build-fuzz/: the libFuzzer harnesses, each run briefly from its seeds
#     (20 s each, the CMake cache entry KRONALO_FUZZ_SHORT_SECONDS; scripts/fuzz-long.sh runs them long).
# The exit code is non-zero when either part fails; both always run.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
export CC=clang CXX=clang++

# Libraries we do not build may keep allocations until exit on purpose;
# tests/lsan.supp names only those. Any undefined behaviour fails the test.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

status=0

# A target that fails to build fails the run, but the rest are still built and
# tested (ninja -k 0), so one broken file hides no other finding.
build_and_test() {
    local build=$1 testdir=$2
    shift 2
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" || return 1
    local built=0
    cmake --build "$build" -j"$jobs" -- -k 0 || built=1
    ctest --test-dir "$testdir" --output-on-failure -j"$jobs" --timeout 900 -LE e2e </dev/null || return 1
    return $built
}

echo "== sanitizer build (build-asan)"
build_and_test "$root/build-asan" "$root/build-asan" \
    -DKRONALO_SANITIZE=address,undefined -DKRONALO_BUILD_TESTS=ON || status=1

echo "== fuzz harnesses (build-fuzz)"
build_and_test "$root/build-fuzz" "$root/build-fuzz/tests/fuzz" \
    -DKRONALO_BUILD_FUZZ=ON -DKRONALO_CORE_ONLY=ON -DKRONALO_BUILD_TESTS=OFF || status=1

exit $status
