#!/usr/bin/env bash
# Installs the build tree with DESTDIR into a scratch folder, checks that the
# launcher, the program, its sounds, the menu entry, the icons and the metadata
# land where a desktop looks for them, that the launcher starts the program in
# the sound folder, and what the entry's keys name. tst_metadata validates the
# entry and the metadata as the build makes them.
# Usage: tst_install.sh CMAKE BUILD_DIR CONFIG BINDIR PROGRAMDIR SOUNDDIR DATADIR
set -euo pipefail
cmake=$1 build=$2 config=$3 bindir=$4 programdir=$5 sounddir=$6 datadir=$7
app_id=vormat metainfo_id=io.github.vormat.vormat

stage=$(mktemp -d "${TMPDIR:-/tmp}/vormat-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR=$stage "$cmake" --install "$build" --config "$config" >/dev/null

root=$stage$datadir
desktop=$root/applications/$app_id.desktop
metainfo=$root/metainfo/$metainfo_id.metainfo.xml

launcher=$stage$bindir/vormat program=$stage$programdir/vormat
[ -x "$launcher" ] || fail "no executable $bindir/vormat"
# The program keeps its name: the title of its message boxes comes from it.
[ -x "$program" ] && [ "$(head -c4 "$program" | od -An -c | tr -d ' ')" = '177ELF' ] \
    || fail "no program $programdir/vormat"
for sound in alku.wav vink.wav voiei.wav jiihaa.wav; do
    cmp -s "$stage$sounddir/$sound" "$(dirname "$0")/../../data/sounds/$sound" \
        || fail "$sounddir/$sound missing or not the committed sound"
done

# The launcher, started through a link from another folder, runs the program in
# the sound folder with the arguments it was given. A stand-in program says where.
if [ -x "$launcher" ] && [ -x "$program" ]; then
    printf '#!/bin/sh\npwd\nprintf "[%%s]\\n" "$@"\n' >"$program"
    mkdir "$stage/elsewhere"
    ln -s "$launcher" "$stage/elsewhere/game"
    said=$(cd "$stage/elsewhere" && ./game "two words" -x) || true
    expected=$(printf '%s\n[two words]\n[-x]' "$(cd "$stage$sounddir" && pwd -P)")
    [ "$said" = "$expected" ] || fail "the launcher ran the program as: $said"
fi

# An icon of each size, a PNG of exactly that size (width and height sit in bytes 16 to 23).
for size in 16 22 24 32 48 64 128 256; do
    icon=$root/icons/hicolor/${size}x${size}/apps/vormat.png
    if [ ! -f "$icon" ]; then
        fail "no ${size}x${size} icon"
        continue
    fi
    expected=$(printf '%08x%08x' "$size" "$size")
    actual=$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')
    [ "$actual" = "$expected" ] || fail "${size}x${size} icon is sized $actual"
done

# key FILE KEY: the value of KEY in the [Desktop Entry] group.
key() { sed -n "/^\[Desktop Entry\]/,/^\[/s/^$2=//p" "$1"; }
if [ -f "$desktop" ]; then
    [ "$(key "$desktop" Name)" = Vormat ] || fail "Name is not Vormat"
    [ "$(key "$desktop" Categories)" = "Game;LogicGame;" ] || fail "Categories are not Game;LogicGame;"
    [ -n "$(key "$desktop" 'Comment\[fi\]')" ] || fail "no Finnish comment"
    [ "$(key "$desktop" Exec)" = "$bindir/vormat" ] || fail "Exec is not the installed launcher"
    [ "$(key "$desktop" Icon)" = vormat ] || fail "Icon is not the installed icon's name"
    # The window's WM_CLASS, as Qt makes it from the program's name.
    [ "$(key "$desktop" StartupWMClass)" = vormat ] || fail "StartupWMClass is not vormat"
else
    fail "no desktop entry $app_id.desktop"
fi

[ -f "$metainfo" ] || fail "no metainfo $metainfo_id.metainfo.xml"

if [ "$failures" -gt 0 ]; then
    echo "$failures install check(s) failed; installed files:" >&2
    (cd "$stage" && find . -type f | sort) >&2
    exit 1
fi
echo "install layout ok: $(cd "$stage" && find . -type f | wc -l) files"
