#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing to build and run, builds a Release kronalo in build/
# and starts it. Its settings are in ~/.config/kronalo/, or in build/kronalo.ini
# when that file is there (an earlier version kept it there; creating it makes
# build/ a portable copy).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/deps.sh"
kronalo_install_missing build run

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKRONALO_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build" --target kronalo -j"$(nproc)"

# Without a display the program says so in one line and exits non-zero; exec
# keeps both its output and its exit status.
exec "$root/build/kronalo" "$@"
