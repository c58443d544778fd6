#!/usr/bin/env bash
# Passes lines on as they come and says, at the end, the longest time that went by
# without one, and the line that ended it: how long a command kept its user
# waiting without a word. Given a pattern, it stops measuring at the first line
# that matches (where a game starts and has nothing more to say).
# Usage: COMMAND | silences.sh [PATTERN]
set -u
until=${1:-}
last=${EPOCHREALTIME/./} longest=0 ended=
while IFS= read -r line; do
    printf '%s\n' "$line"
    [ -n "$last" ] || continue
    now=${EPOCHREALTIME/./}
    if [ $((now - last)) -gt "$longest" ]; then
        longest=$((now - last)) ended=$line
    fi
    last=$now
    if [ -n "$until" ] && [[ $line =~ $until ]]; then
        last=
    fi
done
printf 'freshdebian: longest silence %d.%d s, ended by: %s\n' $((longest / 1000000)) $((longest % 1000000 / 100000)) "$ended"
