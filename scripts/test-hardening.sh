#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The hardening tests, both with clang:
#  1. build-asan/: everything built with AddressSanitizer and UndefinedBehaviorSanitizer,
#     then the core and window tests (not the end-to-end ones) with leak checking;
#  2. build-fuzz/: the libFuzzer harnesses, each run briefly from its seeds
#     (KRONALO_FUZZ_SHORT_SECONDS each, 20 by default; scripts/fuzz-long.sh runs them long).
# The exit code is non-zero when either part fails; both always run.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
export CC=clang CXX=clang++

# Qt, fontconfig and glib keep some allocations until exit on purpose; the
# suppressions name only those. Any undefined behaviour fails the test.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

status=0

echo "== sanitizer build (build-asan)"
if cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKRONALO_SANITIZE=address,undefined -DKRONALO_BUILD_TESTS=ON &&
    cmake --build "$root/build-asan" -j"$jobs"; then
    ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" --timeout 900 -LE e2e </dev/null || status=1
else
    status=1
fi

echo "== fuzz harnesses (build-fuzz)"
if cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKRONALO_BUILD_FUZZ=ON -DKRONALO_CORE_ONLY=ON -DKRONALO_BUILD_TESTS=OFF &&
    cmake --build "$root/build-fuzz" -j"$jobs"; then
    ctest --test-dir "$root/build-fuzz/tests/fuzz" --output-on-failure -j"$jobs" </dev/null || status=1
else
    status=1
fi

exit $status
