#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages Kronalo needs to build, run and test, and a function that
# installs only the missing ones. Source it, or run it to install.

KRONALO_PACKAGES=(
    # build
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins
    # the window tests' stand-in screen reader switches Qt's accessibility on through its platform layer
    qt6-base-private-dev
    libsndfile1-dev libxcb1-dev libgtest-dev libbenchmark-dev
    # only for drawing the committed picture PNGs again from their SVGs
    # (resources/pictures/render); the program and its tests use no SVG code
    qt6-svg-dev libqt6svg6
    # run: the Japanese and Latin fonts the windows ask for
    fonts-ipafont-gothic fonts-ipafont-mincho fonts-liberation
    # tests: a virtual display with a window manager, a private sound server and
    # session bus, window and screen tools, the metadata checkers
    xvfb xdotool wmctrl openbox x11-utils
    pulseaudio pulseaudio-utils imagemagick dbus-daemon
    desktop-file-utils appstream python3
    # the time-zone test: zone files, and a private mount namespace to lay them over /etc/localtime
    tzdata util-linux mount
    # the Debian package: dependencies read from the binaries, and its checker
    dpkg-dev file lintian
    # a private accessibility bus and a client that reads it, as a screen reader does
    dbus dbus-bin at-spi2-core python3-pyatspi
    # hardening: clang with its sanitizer and libFuzzer runtimes, memcheck
    clang libclang-rt-14-dev valgrind
    # the format check (scripts/check-format.sh)
    clang-format
)

# Prints the packages of the list that are not installed, one a line.
kronalo_missing_packages() {
    # One dpkg-query call for the whole list keeps the nothing-missing case fast;
    # packages dpkg has never heard of are reported on stderr and not listed.
    local installed
    installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${KRONALO_PACKAGES[@]}" 2>/dev/null |
        awk '$2 == "ii" { print $1 }' || true)
    local pkg
    for pkg in "${KRONALO_PACKAGES[@]}"; do
        grep -qxF "$pkg" <<<"$installed" || echo "$pkg"
    done
}

kronalo_install_missing() {
    local missing
    mapfile -t missing < <(kronalo_missing_packages)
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
    kronalo_install_missing
fi
