#!/usr/bin/env bash
# Builds the Debian package with dpkg-buildpackage in a copy of the tree under
# /tmp, so that the tree stays as it was, and puts the package (with its .changes
# and .buildinfo) in build/package/, or in the folder given. Needs the packages of
# scripts/install-deps.sh play package, and no root.
# Usage: scripts/package.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/package}")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vormat-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# The sources alone: no builds, no version control, nothing an earlier
# dpkg-buildpackage in the tree left behind.
mkdir "$scratch/vormat"
tar -c --exclude='./build*' --exclude=./.git --exclude='./obj-*' --exclude=__pycache__ \
    --exclude=./debian/.debhelper --exclude=./debian/vormat --exclude=./debian/files \
    --exclude='./debian/*.substvars' --exclude='./debian/*-stamp' --exclude='./debian/*.debhelper*' \
    -f - . | tar -x -C "$scratch/vormat" -f -

echo "Building the package in $scratch (about a minute on two cores)..."
# On every core, unless the caller's build options say how many.
options=${DEB_BUILD_OPTIONS:-}
[[ $options == *parallel=* ]] || options="${options:+$options }parallel=$(nproc)"
(cd "$scratch/vormat" && DEB_BUILD_OPTIONS=$options dpkg-buildpackage -b -us -uc)
mkdir -p "$out"
find "$scratch" -maxdepth 1 -type f -exec cp -t "$out" {} +
echo "The package: $out/$(cd "$scratch" && echo vormat_*.deb)"
