#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the source release kronalo-<version>.tar.gz, every file of a tagged
# commit under the folder kronalo-<version>/, and prints its path:
#
#   scripts/source-tarball.sh [REVISION [FOLDER]]
#
# REVISION is the release's tag, v<version> (by default the tag of the version
# in the checked-out CMakeLists.txt), or any commit; the version in the name is
# the one in that commit's CMakeLists.txt. The tarball lands in FOLDER (the
# current folder by default). Every file carries the commit's time and gzip
# stores none, so the same commit always gives the same bytes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
project_version() { sed -n 's/^project(Kronalo VERSION \([^ )]*\).*/\1/p'; }

revision=${1:-v$(project_version <"$root/CMakeLists.txt")}
folder=${2:-.}
if ! commit=$(git -C "$root" rev-parse --verify --quiet "$revision^{commit}"); then
    echo "source-tarball: no commit or tag named $revision (a release is tagged first: git tag -a $revision)" >&2
    exit 1
fi
version=$(git -C "$root" show "$commit:CMakeLists.txt" | project_version)
if [ -z "$version" ]; then
    echo "source-tarball: $revision names no version in its CMakeLists.txt" >&2
    exit 1
fi
# A release tag names the version it holds.
if git -C "$root" show-ref --verify --quiet "refs/tags/$revision" && [ "$revision" != "v$version" ]; then
    echo "source-tarball: the tag $revision holds version $version, not ${revision#v}" >&2
    exit 1
fi

name=kronalo-$version
mkdir -p "$folder"
tarball=$(cd "$folder" && pwd)/$name.tar.gz
git -C "$root" archive --format=tar --prefix="$name/" "$commit" | gzip -9n >"$tarball.part"
mv "$tarball.part" "$tarball"
echo "$tarball"
