#!/usr/bin/env bash
# The program itself on Wayland, seen through its protocol log (WAYLAND_DEBUG):
# its window carries the desktop entry's name as app id, cannot be resized, is
# drawn once the compositor has configured it, and no error box came first.
# Weston takes no input from outside, so the program is then killed.
# Usage (under under_weston.sh): tst_program.sh PROGRAM APP_ID
set -euo pipefail
program=$(readlink -f "$1") app_id=$2
log=$(mktemp "${TMPDIR:-/tmp}/vormat-wayland.XXXXXX")
(cd "$(dirname "$program")" && WAYLAND_DEBUG=client exec "$program") >"$log" 2>&1 &
pid=$!
# SDL turns SIGTERM into an event the game never reads, so it takes SIGKILL.
trap 'kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -f "$log"' EXIT

drawn() { sed -n '/ack_configure/,$p' "$log" | grep -q '\.attach(wl_buffer'; }
for _ in $(seq 300); do
    drawn && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
drawn || fail "the window was not drawn after the compositor configured it"
grep -q "set_app_id(\"$app_id\")" "$log" || fail "the window's app id is not $app_id"
# The main window's size limits, set just before its title.
toplevel=$(grep -o 'xdg_toplevel@[0-9]*\.set_title("VORMAT")' "$log" | head -1 | cut -d. -f1 || true)
limit() {
    sed -n '1,/set_title("VORMAT")/p' "$log" | grep -o "$toplevel\.set_$1_size([0-9]*, [0-9]*)" | tail -1 \
        | grep -o '[0-9]*, [0-9]*' || true
}
min=$(limit min) max=$(limit max)
if [ -z "$toplevel" ]; then
    fail "no window titled VORMAT"
else
    [ -n "$min" ] && [ "$min" = "$max" ] || fail "the window can be resized: minimum ($min), maximum ($max)"
    [ "${min%%,*}" = 367 ] || fail "the window is not 367 wide: ($min)"
fi
! grep -q 'set_title("vormat")' "$log" || fail "an error box came up"
if [ "$failures" -gt 0 ]; then
    grep -E 'xdg_toplevel|configure|attach' "$log" | head -40 >&2
    exit 1
fi
echo "on Wayland: app id $app_id, fixed size ($min), drawn, no error box"
