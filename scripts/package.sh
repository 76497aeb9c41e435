#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian source and binary packages with Debian's own tools
# (dpkg-buildpackage and debhelper, from debian/), in build-deb/ or the folder
# given, and prints the path of kronalo_<version>_<arch>.deb on the last line.
# Beside it: the .dsc and source tarball, the -dbgsym package, the .buildinfo,
# the .changes and the build's log, build.log.
#
# It builds what git tracks, as the tree holds it now (changes not yet
# committed included), unpacked from a source tarball made as a release's is.
# SOURCE_DATE_EPOCH is the last commit's time unless set, so two builds of one
# commit give byte-identical packages wherever they run. DEB_BUILD_OPTIONS=nocheck
# leaves out the tests the build runs otherwise (the core's and the windows').
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
folder=${1:-$root/build-deb}

if ! git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
    echo "package: $root is no git checkout; in an unpacked source tarball, run dpkg-buildpackage -us -uc" >&2
    exit 1
fi
. "$root/scripts/deps.sh"
kronalo_install_missing build run package

# What debian/control asks to build with, where anything is missing.
if ! (cd "$root" && dpkg-checkbuilddeps) 2>/dev/null; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "package: installing the build dependencies of debian/control" >&2
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 \
        build-dep -y -qq --no-install-recommends "$root" </dev/null
fi

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
untracked=$(git -C "$root" ls-files --others --exclude-standard)
if [ -n "$untracked" ]; then
    echo "package: not in the package until git tracks them:" $untracked >&2
fi
# The tracked files as they are now: a commit of the changes when there are any
# (a commit on no branch, with a committer of its own: CI may have none set).
revision=$(git -C "$root" -c user.name=package.sh -c user.email=package.sh@localhost stash create)

mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
# Only what an earlier build left here, whatever else the folder holds.
rm -rf "$folder"/kronalo-[0-9]* "$folder"/kronalo_* "$folder"/kronalo-dbgsym_* "$folder/build.log"
tarball=$(bash "$root/scripts/source-tarball.sh" "${revision:-HEAD}" "$folder")
tar -xzf "$tarball" -C "$folder"
if ! (cd "${tarball%.tar.gz}" && dpkg-buildpackage -us -uc -J"${KRONALO_JOBS:-$(nproc)}") \
    >"$folder/build.log" 2>&1 </dev/null; then
    tail -n 60 "$folder/build.log" >&2
    echo "package: dpkg-buildpackage failed; the whole log is $folder/build.log" >&2
    exit 1
fi
ls "$folder"/kronalo_*_"$(dpkg --print-architecture)".deb
