#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Validates the desktop entry and the AppStream metadata with the freedesktop
# tools. A missing tool fails, rather than passing or skipping silently.
set -u
desktop=$1
metainfo=$2
for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "missing tool: $tool (scripts/deps.sh installs it)" >&2
        exit 1
    fi
done
status=0
# desktop-file-validate reports hints on stdout with a zero status; only errors fail.
desktop-file-validate "$desktop" || status=1
appstreamcli validate --no-net "$metainfo" || status=1
exit $status
