#!/bin/sh
# Runs a test against a private PulseAudio server with a null sink named
# "null" (record its monitor with parec -d null.monitor); 77 = skipped.
# Usage: run_pulse.sh TEST [ARGS...]
command -v pulseaudio >/dev/null && command -v parec >/dev/null || exit 77

XDG_RUNTIME_DIR=$(mktemp -d) || exit 1
export XDG_RUNTIME_DIR
mkdir -p "$XDG_RUNTIME_DIR/pulse"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=false --disallow-exit \
    --load="module-null-sink sink_name=null" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/pulse/native" \
    >"$XDG_RUNTIME_DIR/pulse.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait 2>/dev/null; rm -rf "$XDG_RUNTIME_DIR"' EXIT
for i in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || exit 77

unset PULSE_SERVER
"$@"
