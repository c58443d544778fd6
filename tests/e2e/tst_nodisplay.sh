#!/usr/bin/env bash
# Started where no display can be opened, the program says so in one line on its
# error output and exits with status 1, instead of aborting with Qt's advice.
set -u
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# In the user's language: English by default, Finnish under a Finnish locale.
check() {
    local language=$1 expected=$2
    env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG="$language" QT_QPA_PLATFORM=xcb DISPLAY=:nowhere \
        timeout 60 "$program" >"$scratch/out" 2>"$scratch/err"
    local status=$?
    echo "LANG=$language: status $status; error output:"
    cat "$scratch/err"
    [ "$status" -eq 1 ] || { echo "FAIL: exit status $status, not 1"; exit 1; }
    [ ! -s "$scratch/out" ] || { echo "FAIL: something on standard output"; exit 1; }
    [ "$(wc -l <"$scratch/err")" -eq 1 ] || { echo "FAIL: not one line"; exit 1; }
    grep -qx "vormat: $expected" "$scratch/err" || { echo "FAIL: the line does not say that no display opened and what to do"; exit 1; }
}
check C "no display could be opened: start the game in a graphical session (X11 or Wayland)."
check fi_FI.UTF-8 "näyttöä ei voitu avata: käynnistä peli graafisessa istunnossa (X11 tai Wayland)."
