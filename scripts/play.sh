#!/usr/bin/env bash
# Installs what building and playing need, builds the game and starts it beside
# its sounds (build/release/vormat, which starts it again later). The packages are
# installed as root; run through sudo or pkexec, the game is built and played as
# the user who asked, in their own session: their display, their sound server,
# their files. Run by a user without root, it builds and plays if nothing is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every long step says what it does; a silence, what is still at work.
exec 3>&1 4>&2 > >(scripts/progress.sh $$) 2>&1
narrator=$!
trap 'exec >&3 2>&4; wait "$narrator"' EXIT

# The user who asked for root, if any: name, uid, gid, home.
asker() {
    local entry=
    if [ -n "${PKEXEC_UID:-}" ]; then
        entry=$(getent passwd "$PKEXEC_UID") || true
    elif [ -n "${SUDO_USER:-}" ]; then
        entry=$(getent passwd "$SUDO_USER") || true
    fi
    IFS=: read -r user _ uid gid _ home _ <<<"$entry"
    [ "${uid:-0}" != 0 ] || user=
}

# The asker's nearest process above this one (their shell, which ran sudo), whose
# environment is their session's, or nothing.
session_process() {
    local pid=$$
    while pid=$(sed -n 's/^PPid:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null) && [ "${pid:-0}" -gt 1 ]; do
        if [ "$(sed -n 's/^Uid:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$pid/status")" = "$uid" ]; then
            echo "$pid"
            return
        fi
    done
}

# as_user: the command that runs what follows as the asker, in their session.
set_as_user() {
    declare -A env=(
        [HOME]=$home [USER]=$user [LOGNAME]=$user [TERM]=${TERM:-dumb}
        [PATH]=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
    )
    local name entry
    # sudo keeps the display and the language; where the session's own environment
    # is not found, those and the session's usual places stand in.
    for name in DISPLAY XAUTHORITY LANG LANGUAGE LC_ALL LC_MESSAGES LC_CTYPE; do
        [ -z "${!name:-}" ] || env[$name]=${!name}
    done
    if [ -d "/run/user/$uid" ]; then
        env[XDG_RUNTIME_DIR]=/run/user/$uid
        [ ! -S "/run/user/$uid/bus" ] || env[DBUS_SESSION_BUS_ADDRESS]=unix:path=/run/user/$uid/bus
    fi
    while IFS= read -r -d '' entry; do
        name=${entry%%=*}
        case $name in
        DISPLAY | WAYLAND_DISPLAY | XAUTHORITY | XDG_RUNTIME_DIR | DBUS_SESSION_BUS_ADDRESS | PULSE_SERVER | \
            PULSE_COOKIE | XDG_SESSION_TYPE | XDG_CURRENT_DESKTOP | XDG_DATA_DIRS | XDG_CONFIG_DIRS | PATH | \
            LANG | LANGUAGE | LC_* | QT_* | SDL_*)
            env[$name]=${entry#*=}
            ;;
        esac
    done < <([ -z "$session" ] || cat "/proc/$session/environ" 2>/dev/null)
    as_user=(setpriv "--reuid=$uid" "--regid=$gid" --init-groups -- env -i)
    for name in "${!env[@]}"; do
        as_user+=("$name=${env[$name]}")
    done
}

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    scripts/install-deps.sh play
    asker
    if [ -n "$user" ]; then
        session=$(session_process)
        set_as_user
        if ! "${as_user[@]}" test -w . ; then
            echo "play: $user cannot write in $PWD, where the game is built; give it to them" \
                "(chown -R $user: $PWD) or put the project where they can write." >&2
            exit 1
        fi
        # An earlier run as root left files in build/ that the user could not rebuild.
        owned=0
        [ ! -d build ] || owned=$(find build -xdev -uid 0 -printf . | wc -c)
        if [ "$owned" -gt 0 ]; then
            echo "build/ holds $owned files of root's from an earlier run as root: giving them to $user."
            find build -xdev -uid 0 -exec chown -h "$uid:$gid" {} +
        fi
        if [ -n "$session" ]; then
            echo "Building and starting the game as $user, in the session of their process $session" \
                "($(cat "/proc/$session/comm"))."
        else
            echo "Building and starting the game as $user; their session's environment was not found," \
                "so the display is ${DISPLAY:-none} and the sound server the one in /run/user/$uid."
        fi
    fi
else
    scripts/install-deps.sh play || {
        echo "Or run sudo scripts/play.sh: it installs them, then builds and starts the game as you." >&2
        exit 1
    }
    others=0
    [ ! -d build/release ] || others=$(find build/release -xdev ! -uid "$(id -u)" -printf . | wc -c)
    if [ "$others" -gt 0 ]; then
        echo "play: build/release holds $others files that are not yours (from an earlier run as root), so" \
            "you cannot rebuild it: run sudo scripts/play.sh once, which gives them to you." >&2
        exit 1
    fi
fi

echo "Configuring the build in build/release..."
"${as_user[@]}" cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
echo "Building the game (under a minute on two cores the first time)..."
"${as_user[@]}" cmake --build build/release --target vormat
echo "Starting the game: build/release/vormat starts it again, from any folder."

# The game's own output goes straight to the terminal.
trap - EXIT
exec >&3 2>&4 3>&- 4>&-
wait "$narrator"
exec "${as_user[@]}" build/release/vormat
