#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package kronalo_<version>_<arch>.deb for /usr, in build-deb/
# (or the folder given), and prints its path on the last line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-deb}

. "$root/scripts/deps.sh"
kronalo_install_missing

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DKRONALO_BUILD_TESTS=OFF -DKRONALO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"${KRONALO_JOBS:-$(nproc)}"
rm -f "$build"/kronalo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/kronalo_*.deb
