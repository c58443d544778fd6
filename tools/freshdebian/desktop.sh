#!/usr/bin/env bash
# A desktop user's machine, made in the fresh Debian of tools/freshdebian/run.sh:
# a user "player" (uid 1000) with sudo and a desktop session (their runtime folder,
# a session bus, PipeWire with pipewire-pulse and WirePlumber on a null sink, Xvfb as
# their display), with the project in their home. There they play as the README
# says, and each run must end in the game's cue on their server:
#   1. scripts/play.sh without the packages: says what to install, exits 1
#   2. sudo scripts/play.sh: installs, builds as them; nothing of root's in their home
#   3. scripts/play.sh again after a change: rebuilds and plays without root
#   4. build/ made root's, as an earlier run as root left it: scripts/play.sh says
#      so; sudo scripts/play.sh gives it back
# Prints each step's figures. Every process it starts ends with it.
# Usage, as root in that system: tools/freshdebian/run.sh FOLDER tools/freshdebian/desktop.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/../.." && pwd)
failures=0
fail() { echo "desktop: FAIL: $*"; failures=$((failures + 1)); }

echo "desktop: installing the session's packages (sudo, Xvfb, D-Bus, PipeWire)"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends sudo xvfb xauth dbus pipewire pipewire-pulse wireplumber pulseaudio-utils

useradd -m -u 1000 -s /bin/bash player
# As a desktop's sudo once the password is typed.
echo 'player ALL=(ALL:ALL) NOPASSWD: ALL' >/etc/sudoers.d/player
cp -a "$tree" /home/player/vormat
chown -R player: /home/player/vormat
runtime=/run/user/1000
mkdir -p "$runtime" /tmp/.X11-unix
chmod 1777 /tmp/.X11-unix
chown player: "$runtime"
chmod 700 "$runtime"
session=(HOME=/home/player USER=player LOGNAME=player SHELL=/bin/bash LANG=C.UTF-8 TERM=dumb
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/games "XDG_RUNTIME_DIR=$runtime"
    "DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus")
as_player() { setpriv --reuid=1000 --regid=1000 --init-groups -- env -i "${session[@]}" "$@"; }
# A program of the session's, in the background, which ends with this script.
started=()
trap 'for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
start_as_player() {
    local log=$1
    shift
    (exec setpriv --reuid=1000 --regid=1000 --init-groups -- env -i "${session[@]}" "$@" >"$log" 2>>/tmp/session.err) &
    started+=($!)
}
# wait_until WHAT SECONDS COMMAND...: polls until the command succeeds, or fails.
wait_until() {
    local what=$1 seconds=$2 deadline
    shift 2
    deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || { echo "desktop: no $what within $seconds s"; return 1; }
        sleep 0.2
    done
}

echo "desktop: starting player's session"
start_as_player /tmp/dbus.log dbus-daemon --session --nofork --nopidfile --address="unix:path=$runtime/bus"
# The display is the first free one: the host's abstract X sockets are seen here too.
rm -f /tmp/display
start_as_player /tmp/xvfb.log sh -c 'exec Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>/tmp/display'
config=/home/player/.config
as_player mkdir -p "$config/pipewire/pipewire.conf.d" "$config/wireplumber/bluetooth.lua.d"
# A null sink as the default, and no Bluetooth: its monitor ends WirePlumber where
# no systemd-logind runs (a chroot).
as_player tee "$config/pipewire/pipewire.conf.d/cues.conf" >/dev/null <<'EOF'
context.objects = [
    { factory = adapter
      args = { factory.name = support.null-audio-sink node.name = cues media.class = Audio/Sink
               audio.position = [ FL FR ] object.linger = true } }
]
EOF
echo 'bluez_monitor.enabled = false' | as_player tee "$config/wireplumber/bluetooth.lua.d/60-no-bluetooth.lua" >/dev/null
wait_until "session bus" 20 test -S "$runtime/bus"
for server in pipewire wireplumber pipewire-pulse; do
    start_as_player "/tmp/$server.log" "$server"
    [ "$server" != pipewire ] || wait_until "PipeWire socket" 20 test -S "$runtime/pipewire-0"
done
server_ready() { as_player pactl info 2>/dev/null | grep -q '^Default Sink: cues$'; }
wait_until "sound server with the sink cues" 30 server_ready
wait_until "display" 20 test -s /tmp/display
session+=("DISPLAY=:$(cat /tmp/display)")
echo "desktop: player's display is :$(cat /tmp/display), their sound server PipeWire with the sink cues"
# The game's stream on player's server: the pid of the program that plays it.
game_pid() {
    as_player pactl list sink-inputs 2>/dev/null | awk '
        /^Sink Input #/ { if (game) exit; game = 0; id = "" }
        /application.process.binary = "vormat"/ { game = 1 }
        /application.process.id = / { gsub(/"/, "", $3); id = $3 }
        END { if (game) print id }'
}
# Loud samples at the sink's monitor since the recording started.
loud() { od -An -v -td2 -w2 /tmp/monitor.raw | awk '($1 > 4000 || $1 < -4000) { n++ } END { print n + 0 }'; }
heard() { [ "$(loud)" -gt 2000 ]; }

# play NAME COMMAND: runs the command as player, from a shell of their session, in
# their tree. Returns once the game's stream is on their server and its start cue
# has reached the monitor, then ends the game; fails if the command ends first.
play() {
    local name=$1 command=$2 start pid job recorder
    start=$SECONDS
    echo "desktop: $name: $command"
    start_as_player /tmp/monitor.raw parec -d cues.monitor --raw --format=s16le --rate=48000 --channels=1
    recorder=${started[-1]}
    # A command of an interactive shell's, which stays its parent as sudo runs.
    as_player bash -c "cd ~/vormat && $command; exit \$?" 2>&1 | "$here/silences.sh" '^Starting the game' \
        | tee "/tmp/$name.log" &
    job=$!
    until pid=$(game_pid) && [ -n "$pid" ]; do
        if ! kill -0 "$job" 2>/dev/null; then
            kill "$recorder"
            fail "$name: the command ended without the game's stream on the server"
            return 1
        fi
        sleep 0.5
    done
    echo "desktop: $name: the game's stream (pid $pid) on player's server after $((SECONDS - start)) s"
    if wait_until "cue at the monitor" 10 heard; then
        echo "desktop: $name: the start cue heard: $(loud) loud samples at the monitor"
    else
        fail "$name: the start cue did not reach the monitor"
    fi
    kill "$pid" "$recorder" 2>/dev/null || true
    wait "$job" || true
}

root_owned() {
    local found
    found=$(find /home/player -uid 0 | head -5 || true)
    if [ -n "$found" ]; then
        fail "$1: files of root's in player's home: $found"
    else
        echo "desktop: $1: no file of root's in player's home ($(find /home/player/vormat | wc -l) files in the tree)"
    fi
}

echo "desktop: 1. without the packages, without sudo"
status=0
as_player bash -c 'cd ~/vormat && scripts/play.sh' >/tmp/without.log 2>&1 || status=$?
cat /tmp/without.log
if [ "$status" -ne 1 ] || ! grep -q 'sudo scripts/install-deps.sh play' /tmp/without.log; then
    fail "without the packages: exit $status, without saying how to install them"
fi

echo "desktop: 2. sudo scripts/play.sh"
packages=$(dpkg-query -W -f='.\n' | wc -l)
play sudo 'sudo scripts/play.sh'
grep -q 'in the session of their process' /tmp/sudo.log || fail "sudo: play.sh did not find player's session"
echo "desktop: sudo: installed $(($(dpkg-query -W -f='.\n' | wc -l) - packages)) packages"
root_owned sudo

echo "desktop: 3. scripts/play.sh again, after a change, without sudo"
as_player touch /home/player/vormat/src/vormat.cpp
play again 'scripts/play.sh'
grep -q 'Linking CXX executable bin/vormat' /tmp/again.log || fail "again: the game was not rebuilt"
root_owned again

echo "desktop: 4. build/ left root's by an earlier run as root"
chown -R root: /home/player/vormat/build
status=0
as_player bash -c 'cd ~/vormat && scripts/play.sh' >/tmp/leftover.log 2>&1 || status=$?
cat /tmp/leftover.log
if [ "$status" -ne 1 ] || ! grep -q 'sudo scripts/play.sh' /tmp/leftover.log; then
    fail "root's build/: exit $status, without saying what to do"
fi
play back 'sudo scripts/play.sh'
grep -q 'giving them to player' /tmp/back.log || fail "back: play.sh did not say it gave build/ back"
root_owned back

[ "$failures" -eq 0 ] || { echo "desktop: $failures check(s) failed"; exit 1; }
echo "desktop: all steps as expected"
