#!/usr/bin/env bash
# Runs a command on Qt's Wayland platform as the client of a private, headless
# weston, which is stopped afterwards. Exits 77 (skipped) without weston or Qt's
# Wayland platform plugin (Debian: weston, qt6-wayland).
# Usage: under_weston.sh QTPATHS COMMAND [ARGUMENT...]
set -euo pipefail
platforms=$("$1" --plugin-dir)/platforms
shift
if ! command -v weston >/dev/null || [ ! -e "$platforms/libqwayland-generic.so" ]; then
    echo "skipped: needs weston and Qt's Wayland platform plugin"
    exit 77
fi

runtime=$(mktemp -d "${TMPDIR:-/tmp}/vormat-weston.XXXXXX")  # private, as Wayland wants
weston=
# weston ends on SIGTERM; one that has not after ten seconds is killed, and says so,
# so that a stuck compositor neither hangs the test nor goes unnoticed.
stop() {
    if [ -n "$weston" ]; then
        kill "$weston" 2>/dev/null || true
        for _ in $(seq 100); do
            kill -0 "$weston" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$weston" 2>/dev/null; then
            echo "weston did not end within 10 s of SIGTERM: killed" >&2
            kill -KILL "$weston" 2>/dev/null || true
        fi
        wait "$weston" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap stop EXIT

XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=vormat \
    --width=1024 --height=768 --idle-time=0 --no-config >"$runtime/weston.log" 2>&1 &
weston=$!
for _ in $(seq 200); do
    [ -S "$runtime/vormat" ] && break
    kill -0 "$weston" 2>/dev/null || { cat "$runtime/weston.log" >&2; exit 1; }
    sleep 0.1
done
[ -S "$runtime/vormat" ] || { echo "weston did not open its socket" >&2; exit 1; }

status=0
XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=vormat QT_QPA_PLATFORM=wayland "$@" || status=$?
exit "$status"
