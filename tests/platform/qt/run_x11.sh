#!/bin/sh
# Runs a test on the xcb platform on a private X display with openbox managing it,
# both started by the end-to-end harness; fails when they cannot start.
# Usage: run_x11.sh TEST [ARGS...]
e2e=$(cd "$(dirname "$0")/../../e2e" && pwd) || exit 1
PYTHONPATH=$e2e PYTHONDONTWRITEBYTECODE=1 exec "${KRONALO_PYTHON3:-python3}" -m harness --display --screen 1280x1024 \
    -- env QT_QPA_PLATFORM=xcb "$@"
