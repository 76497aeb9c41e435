#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Release with the benchmarks in build-bench/, runs the Google Benchmarks,
# then runs kronalo (timing running) and the floor program on a private display
# and compares their CPU time, peak memory and start-up time; last, what a 1 s
# and a 2 GB chime sound cost.
# KRONALO_BENCH_SECONDS sets how long each program runs (default 60).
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
python3 "$root/bench/measure.py" "$build/kronalo" "$build/bench/floor/kronalo_floor" \
    "${KRONALO_BENCH_SECONDS:-60}"
python3 "$root/bench/sound.py" "$build/kronalo"
