#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages Kronalo needs to build, run, package and test, and a
# function that installs only the missing ones of the jobs it is given. Source
# it, or run it with job names (all jobs when none) to install.

# One list per job, each package in one list only. A script installs the lists
# its job needs: scripts/run.sh build and run, scripts/package.sh those and
# package, scripts/test.sh all of them.

# Building the program.
KRONALO_BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev
    # the sound module speaks to the sound server through libpulse
    libpulse-dev
    # the screen-reader events are sent on Qt's own accessibility connection
    qt6-base-private-dev
    libsndfile1-dev libxcb1-dev
    # only to name the display Qt's own Xlib connection talks to
    libx11-dev
)

# Running it: Qt's X11 platform plugin, and the Japanese and Latin fonts the
# windows ask for.
KRONALO_RUN_PACKAGES=(
    qt6-qpa-plugins
    fonts-ipafont-gothic fonts-ipafont-mincho fonts-liberation
    # Qt's own Japanese texts (the standard dialogs)
    qt6-translations-l10n
)

# Making the Debian package with Debian's own tools: dpkg-buildpackage
# (dpkg-dev), debhelper, the compilers every Debian build may assume, the file
# types dpkg-shlibdeps asks about. scripts/package.sh installs what debian/control
# asks to build with besides, where anything is missing.
KRONALO_PACKAGE_PACKAGES=(
    dpkg-dev debhelper build-essential file
)

# Everything the tests and measurements use besides.
KRONALO_TEST_PACKAGES=(
    libgtest-dev libbenchmark-dev
    # only for drawing the committed picture PNGs again from their SVGs
    # (resources/pictures/render); the program and its tests use no SVG code
    qt6-svg-dev libqt6svg6
    # a virtual display with a window manager, a private sound server and
    # session bus, window and screen tools, the metadata checkers
    xvfb xdotool wmctrl openbox x11-utils
    pulseaudio pulseaudio-utils imagemagick dbus-daemon
    # libdbus's autolaunch of a bus (dbus-launch), which a start without a bus must not wait for
    dbus-x11
    desktop-file-utils appstream python3
    # which face a font name resolves to (fc-match), for the faces the program must not read at start
    fontconfig
    # how a desktop starts programs: gapplication, and GTK's launcher with its
    # startup notification, watched on the X root window through python3-xlib
    libglib2.0-bin libgtk-3-bin python3-xlib
    # the package's checkers: lintian, hardening-check (devscripts), man -l
    lintian devscripts man-db
    # the time-zone test: zone files, and a private mount namespace to lay them over /etc/localtime
    tzdata util-linux mount
    # a private accessibility bus and a client that reads it, as a screen reader does
    dbus dbus-bin at-spi2-core python3-pyatspi
    # the real screen reader, speaking into a file, and the Japanese locale it runs in
    orca speech-dispatcher locales
    # the real Japanese input methods typed through: IBus and Fcitx 5, each with
    # Mozc, and Qt 6's input context for Fcitx 5 (Qt's own for IBus is in qt6-base)
    ibus ibus-mozc fcitx5 fcitx5-mozc fcitx5-frontend-qt6
    # hardening: clang with its sanitizer and libFuzzer runtimes, memcheck; the
    # runtimes' unversioned package comes with clang's from the same source, so
    # it follows whichever clang version the release makes the default
    clang libclang-rt-dev valgrind
    # the format check (scripts/check-format.sh)
    clang-format
    # the desktops people run, each started headless in namespaces of its own
    # (iproute2 brings up its network's loopback): GNOME Shell and KWin on
    # Wayland with Xwayland, xfwm4 with xfce4-panel; xterm is typed into there
    gnome-shell mutter kwin-wayland breeze kwin-style-breeze xwayland xfwm4 xfce4-panel xterm iproute2
)

# The packages of the named jobs (build, run, package, test), one a line.
kronalo_job_packages() {
    local job
    for job in "$@"; do
        case $job in
        build) printf '%s\n' "${KRONALO_BUILD_PACKAGES[@]}" ;;
        run) printf '%s\n' "${KRONALO_RUN_PACKAGES[@]}" ;;
        package) printf '%s\n' "${KRONALO_PACKAGE_PACKAGES[@]}" ;;
        test) printf '%s\n' "${KRONALO_TEST_PACKAGES[@]}" ;;
        *)
            echo "deps: no job named $job" >&2
            return 1
            ;;
        esac
    done
}

# Prints the packages of the named jobs that are not installed, one a line.
kronalo_missing_packages() {
    local wanted
    mapfile -t wanted < <(kronalo_job_packages "$@")
    # One dpkg-query call for the whole list keeps the nothing-missing case fast;
    # packages dpkg has never heard of are reported on stderr and not listed.
    local installed
    installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${wanted[@]}" 2>/dev/null |
        awk '$2 == "ii" { print $1 }' || true)
    local pkg
    for pkg in "${wanted[@]}"; do
        grep -qxF "$pkg" <<<"$installed" || echo "$pkg"
    done
}

# Installs what the named jobs need and is missing.
kronalo_install_missing() {
    kronalo_job_packages "$@" >/dev/null || return 1
    local missing
    mapfile -t missing < <(kronalo_missing_packages "$@")
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "deps: missing packages (${missing[*]}) and no sudo to install them as $(id -un)" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    echo "deps: installing ${missing[*]}" >&2
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 update -qq &&
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 \
            install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    if [ $# -eq 0 ]; then
        set -- build run package test
    fi
    kronalo_install_missing "$@"
fi
