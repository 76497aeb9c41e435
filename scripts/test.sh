#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything with the tests in build-test/ and
# runs every test: core, windows and end-to-end, then the sanitizer build and
# the short fuzz runs. The exit code is non-zero when any of them fails.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/deps.sh"
kronalo_install_missing build run package test

jobs=$(nproc)
cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRONALO_BUILD_TESTS=ON
cmake --build "$root/build-test" -j"$jobs"

status=0
# A C++ file that does not match .clang-format fails the run.
bash "$root/scripts/check-format.sh" || status=1

# The end-to-end tests share one lock, so they never compete with each other
# for the two cores while they time the program's windows.
(cd "$root/build-test" && ctest --output-on-failure -j"$jobs" --timeout 600 </dev/null) || status=1

# The same core and window tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short run of every fuzz harness.
bash "$root/scripts/test-hardening.sh" </dev/null || status=1
exit $status
