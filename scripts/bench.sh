#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Release with the benchmarks in build-bench/, runs the Google Benchmarks,
# then runs kronalo (timing running) and the floor program on a private display
# and compares their CPU time, peak memory and start-up time; then wake-ups and
# the display's cost idle, timing, minimised and while a chime plays, against the
# floor in alternating rounds, and the caption's delay after the true second;
# last, what a 1 s and a 2 GB chime sound cost.
# KRONALO_BENCH_SECONDS sets how long each program runs (default 60).
# KRONALO_FLOOR names the floor's source folder: the shared one beside the
# project when there is one (../shared/floor), else bench/floor.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/deps.sh"
kronalo_install_missing build run test

build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKRONALO_BUILD_TESTS=OFF -DKRONALO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target kronalo kronalo_sound kronalo_bench kronalo_bench_chimes kronalo_floor -j"$(nproc)"

"$build/bench/kronalo_bench"
"$build/bench/kronalo_bench_chimes"
floor="$build/bench/floor/kronalo_floor"
floor_source=${KRONALO_FLOOR:-$root/../shared/floor}
if [ -f "$floor_source/CMakeLists.txt" ]; then
    cmake -S "$floor_source" -B "$build/shared-floor" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build/shared-floor"
    floor=$(find "$build/shared-floor" -maxdepth 1 -type f -executable | head -n 1)
fi
python3 "$root/bench/measure.py" "$build/kronalo" "$floor" "${KRONALO_BENCH_SECONDS:-60}"
python3 "$root/bench/wakeups.py" "$build/kronalo" "$floor" "$(( ${KRONALO_BENCH_SECONDS:-60} / 4 ))" 3
python3 "$root/bench/sound.py" "$build/kronalo"
