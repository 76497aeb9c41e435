#!/bin/sh
# Runs a test beside a private PulseAudio server with a null sink named "null"
# (record its monitor with parec -d null.monitor), started by the end-to-end
# harness and reached through PULSE_SERVER; fails when it cannot start.
# Usage: run_sound.sh TEST [ARGS...]
e2e=$(cd "$(dirname "$0")/../../e2e" && pwd) || exit 1
PYTHONPATH=$e2e PYTHONDONTWRITEBYTECODE=1 exec "${KRONALO_PYTHON3:-python3}" -m harness --sound -- "$@"
