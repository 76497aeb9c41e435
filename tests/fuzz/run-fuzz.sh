#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# run-fuzz.sh HARNESS SEEDS WORK [libFuzzer options...]
# Fuzzes from the seeds in the repository without writing into them: new inputs
# go to WORK, and so does any crashing input (crash-*, leak-*, timeout-*).
set -eu
harness=$1 seeds=$2 work=$3
shift 3
mkdir -p "$work/corpus"
exec "$harness" -artifact_prefix="$work/" -print_final_stats=1 "$@" "$work/corpus" "$seeds"
