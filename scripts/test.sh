#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything with the tests in build-test/ and
# runs every test: core, windows and end-to-end. The exit code is ctest's.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/deps.sh"
kronalo_install_missing

jobs=$(nproc)
cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRONALO_BUILD_TESTS=ON
cmake --build "$root/build-test" -j"$jobs"

cd "$root/build-test"
# The end-to-end tests share one lock, so they never compete with each other
# for the two cores while they time the program's windows.
exec ctest --output-on-failure -j"$jobs" --timeout 600 </dev/null
