#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz harness for at least ten million inputs, split over one worker
# per core, and prints each harness's executions, findings and time. This takes
# hours; run it in the background and read its log:
#   scripts/fuzz-long.sh > fuzz-long.log 2>&1 &
# Settings: KRONALO_FUZZ_RUNS (inputs per harness, 10000000),
# KRONALO_FUZZ_WORKERS (2), KRONALO_FUZZ_HARNESSES (all of them).
# New inputs and any finding (crash-*, leak-*, timeout-*, oom-*) stay in
# build-fuzz/long/<harness>/. The exit code is 1 when a harness found something
# or fell short of its inputs.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-fuzz
runs=${KRONALO_FUZZ_RUNS:-10000000}
workers=${KRONALO_FUZZ_WORKERS:-2}
harnesses=${KRONALO_FUZZ_HARNESSES:-fuzz_integer_rule fuzz_data_file fuzz_time_text fuzz_ini_document fuzz_load_settings}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKRONALO_BUILD_FUZZ=ON -DKRONALO_CORE_ONLY=ON -DKRONALO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$workers" >/dev/null

per_worker=$(((runs + workers - 1) / workers))
status=0
for harness in $harnesses; do
    work=$build/long/$harness
    rm -rf "$work/logs"
    mkdir -p "$work/corpus" "$work/logs"
    start=$SECONDS
    # Each worker runs its share; new inputs from one reach the other through
    # the shared corpus folder.
    (cd "$work/logs" && "$build/tests/fuzz/$harness" -jobs="$workers" -workers="$workers" -runs="$per_worker" \
        -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$root/tests/fuzz/corpus/$harness" \
        >/dev/null 2>&1) || true
    executed=$(cat "$work"/logs/fuzz-*.log 2>/dev/null | awk '/stat::number_of_executed_units/ {s += $2} END {print s + 0}')
    findings=$(find "$work" -maxdepth 1 -regextype posix-extended -regex '.*/(crash|leak|timeout|oom)-[^/]*' | wc -l)
    corpus=$(find "$work/corpus" -type f | wc -l)
    printf '%-20s %12d executions  %d findings  %d corpus inputs  %ds\n' \
        "$harness" "$executed" "$findings" "$corpus" $((SECONDS - start))
    if [ "$findings" -gt 0 ] || [ "$executed" -lt "$runs" ]; then
        status=1
    fi
done
exit $status
