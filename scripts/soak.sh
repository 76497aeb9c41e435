#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real program for a long while with timing running, a chime every
# minute and a backlight press every 10 s, on a private X display (Xvfb +
# openbox) and a private sound server, and reports its memory: the resident size
# 30 s after the start and at the end, and the peak.
#
#   SOAK_MINUTES  how long to run (default 30)
#   KRONALO       the binary (default: build/kronalo beside this script's folder)
#
# Exits non-zero when the program ends or cannot be driven before the time is up.
set -euo pipefail

minutes=${SOAK_MINUTES:-30}
here=$(cd "$(dirname "$0")/.." && pwd)
binary=${KRONALO:-$here/build/kronalo}
[[ $minutes =~ ^[1-9][0-9]*$ ]] || { echo "SOAK_MINUTES must be a whole number of minutes" >&2; exit 2; }
[[ -x $binary ]] || { echo "no kronalo binary at $binary (set KRONALO)" >&2; exit 2; }
for tool in Xvfb openbox xdotool xwininfo pulseaudio; do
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

# The display: Xvfb picks a free number itself and writes it once it listens.
exec {numfd}<> <(:)
Xvfb -displayfd "$numfd" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 -u "$numfd" number || { echo "Xvfb did not start" >&2; exit 1; }
exec {numfd}<&-
export DISPLAY=":$number"
export HOME="$work" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" LANG=C.UTF-8 LC_ALL=C.UTF-8
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM PULSE_SERVER
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)

pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=false --disallow-exit --use-pid-file=no \
    --disable-shm=yes --load="module-null-sink sink_name=null" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$work/pulse" >"$work/pulse.log" 2>&1 &
pids+=($!)
export PULSE_SERVER="unix:$work/pulse"

# The program in a folder of its own, with one chime a minute for the whole run
# (times of day, so a run across midnight wraps as the clock does).
mkdir "$work/run"
cp "$binary" "$work/run/kronalo"
printf '[Data]\r\nFile=\r\n' >"$work/run/kronalo.ini"
now=$(date +%s)
for ((m = 1; m <= minutes; m++)); do
    date -d "@$((now + m * 60))" +"%H:%M:00=soak chime $m"$'\r'
done >"$work/run/kronalo.dat"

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

window=
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --pid "$kronalo" --name '^Kronalo\[' 2>/dev/null | head -n 1 || true)
    [[ -n $window ]] && break
    alive || fail "kronalo ended before showing its window"
    sleep 0.2
done
[[ -n $window ]] || fail "kronalo showed no window"
sleep 1 # let the window manager frame it

height=$(xwininfo -id "$window" | awk '/^  Height:/ { print $2 }')
click() { xdotool mousemove --window "$window" "$1" "$((height - $2))" click 1; }
# Points on the controls whether or not the client area includes the 5-pixel border.
click 37 38 # btn_Start
sleep 1
case $(xprop -id "$window" _NET_WM_ICON_NAME 2>/dev/null) in
*'"KRN:'*) ;;
*) fail "timing did not start" ;;
esac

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
chimes=$(grep -c '' "$work/run/kronalo.dat")
echo "soak: $minutes min, $chimes chimes, a backlight press every 10 s"
echo "soak: VmRSS at the start (30 s): ${rss_start:-?} kB"
echo "soak: VmRSS at the end:          $rss_end kB"
echo "soak: peak (VmHWM):              $peak kB"
[[ -n $rss_start ]] && echo "soak: growth:                   $((rss_end - rss_start)) kB"
