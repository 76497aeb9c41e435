#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package kronalo_<version>_<arch>.deb for /usr, in build-deb/
# (or the folder given), and prints its path on the last line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-deb}

. "$root/scripts/deps.sh"
kronalo_install_missing build run package

# Debian's compiler and linker flags, with all of its hardening: the stack
# protector, fortified functions, read-only relocations bound at start (relro,
# bind-now) and a position-independent program. Release adds only NDEBUG, so
# Debian's optimisation level stays.
flag() { (cd "$root" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
ldflags=$(flag LDFLAGS)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DKRONALO_BUILD_TESTS=OFF -DKRONALO_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$(flag CPPFLAGS) $(flag CXXFLAGS)" -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j"${KRONALO_JOBS:-$(nproc)}"
rm -f "$build"/kronalo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/kronalo_*.deb
