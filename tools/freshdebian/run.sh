#!/usr/bin/env bash
# Runs a command of the project's, as root, in a fresh minimal Debian 12 made with
# debootstrap, on a copy of the committed tree without .git, owned by another user:
# how a newcomer's machine or a release tarball has it. Prints what the command
# installed, downloaded and took, and the longest it went without printing a line.
# Needs root and debootstrap; uses this machine's Debian mirror. The first run makes
# the base system in FOLDER/base. As the command, tools/freshdebian/desktop.sh plays
# as a desktop user with sudo would.
# Usage: tools/freshdebian/run.sh FOLDER COMMAND...   e.g. /tmp/fresh scripts/test.sh
set -euo pipefail
folder=$(realpath -m "$1")
shift
project=$(cd "$(dirname "$0")/../.." && pwd)
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)

mkdir -p "$folder"
[ -d "$folder/base" ] || debootstrap --variant=minbase bookworm "$folder/base" "${mirror:-http://deb.debian.org/debian}"

root=$folder/run
# An earlier run still going has the host's /dev bound in there.
if findmnt -rn -o TARGET | grep -q "^$root/"; then
    echo "freshdebian: $root is in use by another run (mounts under it); not touching it" >&2
    exit 1
fi
rm -rf "$root"
cp -a "$folder/base" "$root"
[ ! -f /etc/apt/sources.list.d/debian.sources ] || {
    cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
    rm -f "$root/etc/apt/sources.list"
}
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/root/vormat"
git -C "$project" archive HEAD | tar -x -C "$root/root/vormat"
chown -R 1000:1000 "$root/root/vormat"
before=$(chroot "$root" dpkg-query -W -f='.\n' | wc -l)
cached=$(du -sm "$root/var/cache/apt/archives" | cut -f1)

mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
# shellcheck disable=SC2317  # run by the trap
unmount() {
    local dir
    for dir in dev sys proc; do
        umount -R "$root/$dir" 2>/dev/null || umount -lR "$root/$dir"
    done
}
trap unmount EXIT

start=$(date +%s)
# The output passes through a measure of its silences, which ends with the longest.
set +e
chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c 'cd /root/vormat && "$@"' bash "$@" 2>&1 | "$project/tools/freshdebian/silences.sh"
status=${PIPESTATUS[0]}
set -e
seconds=$(($(date +%s) - start))

after=$(chroot "$root" dpkg-query -W -f='.\n' | wc -l)
echo "freshdebian: '$*' exited $status after ${seconds} s; installed $((after - before)) packages," \
    "downloaded $(($(du -sm "$root/var/cache/apt/archives" | cut -f1) - cached)) MB"
exit "$status"
