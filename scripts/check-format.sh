#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks every C++ file of the tree against .clang-format and names each file
# that differs. The exit code is non-zero when any does. Fix one with
#   clang-format -i FILE
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 1; }

status=0
while IFS= read -r -d '' file; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || {
        echo "not formatted: $file" >&2
        status=1
    }
done < <(git ls-files -z -- '*.cpp' '*.h')
exit $status
