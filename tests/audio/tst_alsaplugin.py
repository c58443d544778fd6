#!/usr/bin/env python3
"""The game's stream on a desktop whose ALSA goes to the sound server: a Debian
desktop has ALSA's PulseAudio plugin (libasound2-plugins), whose configuration makes
ALSA's default device the sound server while one runs, and a sound card. There the
game must still play through its own stream, with its own client name and
properties (the server files its volume under them), never through SDL on ALSA and
the plugin, which would show up as "ALSA plug-in [cuechild]" playing "ALSA Playback".

Usage: tst_alsaplugin.py pulseaudio|pipewire CUECHILD
Exits 77 (skipped) where the server's programs, the plugin or a private mount
namespace (root, unshare) are missing.

The machine here has no sound card, and the game's SDL on ALSA is asked only where
/dev/snd holds a playback device. cuechild therefore runs in a mount namespace of its
own, where /dev shows one such node beside the real ones: what a desktop's /dev has.
ALSA's default device is the plugin, so the node is never opened. Everything else is
the session tst_soundserver.py describes."""
import os
import shutil
import subprocess
import sys

from desktopsound import SKIP, Child, Failure, heard_at_once, run_checks

PLUGIN = "/usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_pulse.so"

# /dev as the overlay of the real one and a sound card's playback node, in the child's
# own mount namespace, gone when it ends.
WITH_SOUND_CARD = """set -e
scratch=$(mktemp -d)
mount -t tmpfs tmpfs "$scratch"
mkdir "$scratch/upper" "$scratch/work" "$scratch/dev"
mount -t overlay overlay -o "lowerdir=/dev,upperdir=$scratch/upper,workdir=$scratch/work" "$scratch/dev"
mkdir -p "$scratch/dev/snd"
touch "$scratch/dev/snd/pcmC0D0p"
mount --rbind /dev/pts "$scratch/dev/pts"
mount --rbind /dev/shm "$scratch/dev/shm"
mount --bind "$scratch/dev" /dev
exec "$@"
"""


def stream_properties(session):
    """The properties of each sink input on the server, as a dict each."""
    text = session.pactl("list", "sink-inputs") or ""
    streams = []
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("Sink Input #"):
            streams.append({})
        elif streams and " = " in line:
            key, _, value = line.partition(" = ")
            streams[-1][key] = value.strip('"')
    return streams


def check_own_stream(session, server, program):
    child = Child(session, program, wrapper=("unshare", "-m", "--propagation", "private", "sh", "-c",
                                             WITH_SOUND_CARD, "sh"))
    heard_at_once(child, server, "with ALSA's default device on the server")
    streams = stream_properties(session)
    wanted = {"application.name": "Vormat", "media.name": "Vormat", "media.role": "game"}
    seen = [{key: stream.get(key) for key in wanted} for stream in streams]
    if seen != [wanted]:
        raise Failure(f"the game's stream on {server.name} is not its own: the server has {seen}")
    child.end()
    return f"with ALSA's default device on {server.name}, the game plays through a stream of its own"


def start_server(check, server):
    if not server.ready():
        server.start()
        server.record()


def main():
    if len(sys.argv) == 3:
        if not os.path.exists(PLUGIN):
            print(f"SKIP: ALSA's PulseAudio plugin is not installed ({PLUGIN})")
            return SKIP
        probe = subprocess.run(["unshare", "-m", "--propagation", "private", "true"], capture_output=True) \
            if shutil.which("unshare") else None
        if probe is None or probe.returncode != 0:
            print("SKIP: no private mount namespace to show a sound card in (unshare -m needs root)")
            return SKIP
    return run_checks(__doc__, (check_own_stream,), prepare=start_server)


if __name__ == "__main__":
    sys.exit(main())
