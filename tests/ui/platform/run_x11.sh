#!/bin/sh
# Runs a test on a private X server with a window manager; 77 = skipped.
# Usage: run_x11.sh TEST [ARGS...]
command -v Xvfb >/dev/null && command -v openbox >/dev/null || exit 77

display=
for n in $(seq 90 140); do
    if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=:$n; break; fi
done
[ -n "$display" ] || exit 77

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $wm $xvfb 2>/dev/null; wait 2>/dev/null' EXIT
for i in $(seq 50); do [ -e /tmp/.X11-unix/X${display#:} ] && break; sleep 0.1; done

DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
sleep 1

DISPLAY=$display QT_QPA_PLATFORM=xcb "$@"
