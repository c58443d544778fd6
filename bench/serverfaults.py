#!/usr/bin/env python3
"""The game on a sound server that is not well: cues heard while the server restarts
again and again, against paplay in the same run, and what the game costs at idle after
each fault. PulseAudio, and PipeWire with pipewire-pulse and WirePlumber, each in a
private session with a null sink (tests/audio/desktopsound.py), found by the default
socket as on a player's desktop; the game is cuechild, the output as the game has it.

    bench/serverfaults.py [--build-dir DIR] [--no-build] [--cycles N] [--servers pulseaudio,pipewire]
                          [--hangs-only]

Restart loop:
Each cycle kills the server (a crash), asks for a cue while it is down, starts it again
(its fresh null sink renders a first block of two seconds: a sink that starts late) and
then asks for three cues, one after another, as soon as the server answers; the game
and paplay ask in turns, a cycle each. A cue is heard when most of it reaches the sink's monitor within 4 s of the ask
(the game's cue is cuechild's, paplay plays the same wave). The game's streams are
counted from the server's own events. Prints, per server, heard / asked for each, and
the most streams each opened in one cycle (paplay opens one a cue).

Idle: after each fault, once the output has paused or closed its device and no audio
thread is left, the context switches of all the game's threads over 10 s. The faults:
the restart loop above; the server stopped (SIGSTOP) for 12 s with a click early in the
stop (whether that click sounded when the server woke is printed too); a server
without a sink; the sink unloaded while a cue sounds (once one was added); a socket that takes the connection
and never answers.

Hangs: the stream running, the server stopped (SIGSTOP) for 0.1, 1, 2 and 2.9 s with a
click at its start; whether the click reached the monitor within 1.5 s of the server's
waking, that is as late as the hang or more. With --hangs-only, only these.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import time
import wave

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "audio"))
sys.path.insert(0, os.path.join(REPO, "bench"))

import desktopsound  # noqa: E402
import procfs  # noqa: E402
from desktopsound import Child, heard, played_out, wait_until  # noqa: E402
from tst_serverfaults import Events  # noqa: E402

CUES_AFTER_START = 3
HEARD_WITHIN = 4.0  # seconds: a late sink's first block is two
IDLE_SECONDS = 10


def write_cue(path):
    """cuechild's cue: 0.3 s of a 480 Hz square wave at +-8000, mono, 48 kHz."""
    period = struct.pack("<50h", *[8000] * 50) + struct.pack("<50h", *[-8000] * 50)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(48000)
        out.writeframes(period * 144)


def paplay(session, cue):
    """Starts paplay on the cue, as a fresh client; it ends by itself."""
    return subprocess.Popen(["paplay", cue], env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def cycle(session, server, game, cue, counts, who):
    """One restart, with who asking: "game" or "paplay"."""
    server.kill()
    # While the server is down: nothing can be heard, and the game's open fails just
    # before the server comes back.
    if who == "game":
        game.play()
    else:
        paplay(session, cue).wait(10)
    server.start()
    server.record()
    with Events(session, server) as events:
        for _ in range(CUES_AFTER_START):
            before = server.loud()
            if who == "game":
                game.play()
            else:
                player = paplay(session, cue)
            counts[who]["asked"] += 1
            if heard(server, before, HEARD_WITHIN):
                counts[who]["heard"] += 1
            if who == "game":
                played_out(game)
            else:
                player.wait(10)
        streams = len(events.lines("'new' on sink-input"))
    counts[who]["streams"] = max(counts[who]["streams"], streams)


def idle(game):
    """Context switches of all the game's threads over IDLE_SECONDS, once it is quiet."""
    try:
        wait_until("", lambda: game.answer_state() in (["paused", "still"], ["closed", "still"]), 20)
        how = ""
    except desktopsound.Failure:
        how = " (the output still {} {})".format(*game.answer_state())
    if procfs.wait_for_audio_threads(game.process.pid) is None:
        how += " (an audio thread stayed)"
    before = procfs.sample(game.process.pid)
    time.sleep(IDLE_SECONDS)
    return f"{procfs.idle_cost(before, procfs.sample(game.process.pid))['switches']} wake-ups{how}"


def stopped(server, game):
    """A 12 s stop with a click early in it; whether that click sounded when it woke."""
    server.stop()
    try:
        game.play()
        time.sleep(12)
    finally:
        server.cont()
    return heard(server, server.loud(), 3)


HANGS = (0.1, 1.0, 2.0, 2.9)


def hangs(server, game):
    """For each hang, whether the click made at its start was heard once the server woke."""
    late = {}
    for hang in HANGS:
        game.play()
        played_out(game)
        wait_until("the game's stream running", lambda: game.state() == "running", 10)
        before = server.loud()
        server.stop()
        try:
            game.play()
            time.sleep(hang)
        finally:
            server.cont()
        late[hang] = heard(server, before, 1.5)
        played_out(game)
    return late


def sink_unloaded(server, game):
    before = server.loud()
    game.play()
    wait_until("the cue to sound", lambda: server.loud() > before, 10, every=0.005)
    server.remove_sink()


def run(server_name, cuechild, cycles, hangs_only=False):
    kind = desktopsound.SERVERS[server_name]
    session = desktopsound.Session()
    counts = {who: {"asked": 0, "heard": 0, "streams": 0} for who in ("game", "paplay")}
    idles = {}
    late = None
    try:
        session.start_bus()
        server = kind(session)
        server.start()
        server.record()
        game = Child(session, cuechild)
        heard_after = hangs(server, game)
        if hangs_only:
            game.end()
            return counts, idles, late, heard_after
        cue = os.path.join(tempfile.mkdtemp(dir=session.home), "cue.wav")
        write_cue(cue)
        for number in range(2 * cycles):
            cycle(session, server, game, cue, counts, ("game", "paplay")[number % 2])
        idles["restart loop"] = idle(game)
        late = stopped(server, game)
        idles["12 s stop, click in it"] = idle(game)
        server.restart(sink=False)
        game.play()
        idles["server without a sink"] = idle(game)
        server.add_sink()
        server.record()
        sink_unloaded(server, game)
        idles["sink unloaded while sounding"] = idle(game)
        server.kill()
        with desktopsound.SilentSocket(session):
            game.play()
            idles["socket that never answers"] = idle(game)
        game.end()
    finally:
        session.close()
    return counts, idles, late, heard_after


def build(build_dir):
    subprocess.run(["cmake", "-S", REPO, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", "2", "--target", "cuechild"], check=True,
                   stdout=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build", "bench"))
    parser.add_argument("--no-build", action="store_true", help="use the build as it is")
    parser.add_argument("--cycles", type=int, default=10)
    parser.add_argument("--servers", default="pulseaudio,pipewire")
    parser.add_argument("--hangs-only", action="store_true")
    args = parser.parse_args()
    if not args.no_build:
        build(args.build_dir)
    cuechild = os.path.join(args.build_dir, "bin", "cuechild")
    failed = False
    results = {}
    for name in args.servers.split(","):
        try:
            results[name] = run(name, cuechild, args.cycles, args.hangs_only)
        except desktopsound.Failure as error:
            print(f"serverfaults {name}: {error}", file=sys.stderr)
            failed = True
    print("| A click at the start of a server's hang, the stream running: heard once it woke | "
          + " | ".join(desktopsound.SERVERS[name].name for name in results) + " |")
    print("|---|" + "---|" * len(results))
    for hang in HANGS:
        print(f"| a {hang:g} s hang | " + " | ".join(
            "heard, at least as late" if r[3][hang] else "not heard" for r in results.values()) + " |")
    print()
    if args.hangs_only:
        return 1 if failed else 0
    print("| Restart loop | cycles each | game heard / asked | paplay heard / asked | game's most streams in a cycle |")
    print("|---|---:|---:|---:|---:|")
    for name, (counts, *_) in results.items():
        game, other = counts["game"], counts["paplay"]
        print(f"| {desktopsound.SERVERS[name].name} | {args.cycles} | {game['heard']} / {game['asked']} | "
              f"{other['heard']} / {other['asked']} | {game['streams']} |")
    print()
    print(f"| Idle {IDLE_SECONDS} s after | " + " | ".join(desktopsound.SERVERS[name].name for name in results) + " |")
    print("|---|" + "---:|" * len(results))
    faults = next(iter(results.values()))[1] if results else {}
    for fault in faults:
        print(f"| {fault} | " + " | ".join(r[1][fault] for r in results.values()) + " |")
    print("| the click made early in a 12 s stop sounded when the server woke | "
          + " | ".join("yes" if r[2] else "no" for r in results.values()) + " |")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
