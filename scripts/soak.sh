#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real program for a long while with timing running, a chime every
# minute and a backlight press every 10 s, on a private X display (Xvfb +
# openbox) and a private sound server, both started by the end-to-end harness.
# It reports the program's memory (the resident size 30 s after the start and at
# the end, and the peak) and how many chimes the sound server heard: the
# program's sound module goes with it, and the null sink is recorded throughout.
#
#   SOAK_MINUTES  how long to run (default 30)
#   KRONALO       the binary (default: build/kronalo beside this script's folder);
#                 kronalo-sound-<version>.so must sit beside it
#
# Exits non-zero when the program ends or cannot be driven before the time is up,
# or when a chime that was due was not heard.
set -euo pipefail

minutes=${SOAK_MINUTES:-30}
here=$(cd "$(dirname "$0")/.." && pwd)
binary=${KRONALO:-$here/build/kronalo}
module=$(ls "$(dirname "$binary")"/kronalo-sound-*.so 2>/dev/null | tail -n 1 || true)
[[ $minutes =~ ^[1-9][0-9]*$ ]] || { echo "SOAK_MINUTES must be a whole number of minutes" >&2; exit 2; }
[[ -x $binary ]] || { echo "no kronalo binary at $binary (set KRONALO)" >&2; exit 2; }
[[ -f $module ]] || { echo "no sound module (kronalo-sound-<version>.so) beside the binary" >&2; exit 2; }

# The harness starts the display and the sound server, runs this script again
# inside them, and stops them afterwards.
if [[ -z ${KRONALO_SOAK_INSIDE:-} ]]; then
    export KRONALO_SOAK_INSIDE=1 KRONALO=$binary SOAK_MINUTES=$minutes
    export PYTHONPATH=$here/tests/e2e PYTHONDONTWRITEBYTECODE=1
    exec python3 -m harness --display --sound -- bash "$0"
fi
for tool in xdotool xwininfo xprop parec; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/deps.sh installs it)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/kronalo-soak-XXXXXX)
pids=()
cleanup() {
    local pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The program in a folder of its own with its sound module, and one chime a
# minute for the whole run (times of day, so a run across midnight wraps as the
# clock does), the first at least 20 s away so that start-up does not pass it.
# No chime sound is set, so each chime is the program's own tone.
mkdir "$work/run"
cp "$binary" "$work/run/kronalo"
cp "$module" "$work/run/"
printf '[Data]\r\nFile=\r\n' >"$work/run/kronalo.ini"
first=$((($(date +%s) + 20) / 60 * 60 + 60))
for ((m = 0; m < minutes; m++)); do
    date -d "@$((first + m * 60))" +"%H:%M:%S=soak chime $((m + 1))"$'\r'
done >"$work/run/kronalo.dat"

# Everything played into the null sink, 8 kHz mono, for counting the chimes.
rate=8000
parec -d null.monitor --raw --format=s16le --rate=$rate --channels=1 --latency-msec=20 >"$work/sound.raw" &
pids+=($!)

(cd "$work/run" && exec ./kronalo) >"$work/kronalo.log" 2>&1 &
kronalo=$!
pids+=($kronalo)

alive() { kill -0 "$kronalo" 2>/dev/null; }
status_kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$kronalo/status"; }
fail() {
    echo "soak: $1" >&2
    tail -n 20 "$work/kronalo.log" >&2 || true
    exit 1
}
# Polls a condition every 0.1 s for up to $1 seconds.
poll() {
    local limit=$(($1 * 10))
    shift
    for ((i = 0; i < limit; i++)); do
        "$@" && return 0
        alive || return 1
        sleep 0.1
    done
    return 1
}

window=
find_window() {
    window=$(xdotool search --onlyvisible --pid "$kronalo" --name '^Kronalo\[' 2>/dev/null | head -n 1 || true)
    [[ -n $window ]]
}
poll 20 find_window || fail "kronalo showed no window"
# The window manager has framed the window once it has set the frame's extents.
framed() { xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; }
poll 10 framed || fail "the window manager did not frame the window"

height=$(xwininfo -id "$window" | awk '/^  Height:/ { print $2 }')
click() { xdotool mousemove --window "$window" "$1" "$((height - $2))" click 1; }
# Points on the controls whether or not the client area includes the 5-pixel border.
click 37 38 # btn_Start
timing() { [[ $(xprop -id "$window" _NET_WM_ICON_NAME 2>/dev/null) == *'"KRN:'* ]]; }
poll 10 timing || fail "timing did not start"

start=$(date +%s)
end=$((start + minutes * 60))
rss_start=
next_click=$((start + 10))
while (($(date +%s) < end)); do
    alive || fail "kronalo ended after $(($(date +%s) - start)) s"
    t=$(date +%s)
    if [[ -z $rss_start ]] && ((t - start >= 30)); then
        rss_start=$(status_kb VmRSS)
        echo "soak: VmRSS after 30 s: $rss_start kB"
    fi
    if ((t >= next_click)); then
        click 146 50 # BitBtn1, the backlight
        next_click=$((next_click + 10))
    fi
    sleep 1
done

alive || fail "kronalo ended at the last moment"
rss_end=$(status_kb VmRSS)
peak=$(status_kb VmHWM)
sleep 1 # the recorder's last buffer
kill "${pids[0]}" 2>/dev/null || true
wait "${pids[0]}" 2>/dev/null || true

# A chime is a stretch of 10 ms blocks louder than the silence around it; stretches
# less than half a second apart are one. Chimes due are those a second before the end.
due=0
((end - 1 >= first)) && due=$(((end - 1 - first) / 60 + 1))
((due > minutes)) && due=$minutes
heard=$(python3 - "$work/sound.raw" $rate <<'PY'
import array, sys
samples = array.array("h")
with open(sys.argv[1], "rb") as f:
    data = f.read()
samples.frombytes(data[: len(data) // 2 * 2])
block = int(sys.argv[2]) // 100
count, quiet = 0, 50
for i in range(0, len(samples) - block + 1, block):
    part = samples[i:i + block]
    if max(max(part), -min(part)) > 1000:
        if quiet >= 50:
            count += 1
        quiet = 0
    else:
        quiet += 1
print(count)
PY
)
echo "soak: $minutes min, $due chimes due, a backlight press every 10 s"
echo "soak: VmRSS at the start (30 s): ${rss_start:-?} kB"
echo "soak: VmRSS at the end:          $rss_end kB"
echo "soak: peak (VmHWM):              $peak kB"
[[ -n $rss_start ]] && echo "soak: growth:                   $((rss_end - rss_start)) kB"
echo "soak: chimes heard:              $heard of $due"
grep -i 'sound' "$work/kronalo.log" >&2 || true
((heard == due)) || fail "$heard chimes heard, $due due"
