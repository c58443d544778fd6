#!/usr/bin/env python3
"""The desktop's sound server when it is not well, as players' sessions have it, with
nothing forced: cuechild finds the server by its default socket, as in
tst_soundserver.py (which says how the servers run headless, as root). Against
PulseAudio, or PipeWire with pipewire-pulse and WirePlumber, it checks that the game
neither crashes nor blocks, and plays again as soon as it can, when
  - a socket takes the connection and never answers;
  - the server has no sink, and one appears;
  - the sink is unloaded while a cue sounds, and while the stream is paused;
  - the game's stream is killed from a mixer, while a cue sounds and while paused;
  - the server is stopped (SIGSTOP) for eight seconds with a click early in the stop:
    that click is not heard when the server wakes, the next one is;
  - the server restarts into a sink that starts late, and restarts again and again:
    the first click after each restart is heard, through one new stream.

Usage: tst_serverfaults.py pulseaudio|pipewire CUECHILD
Exits 77 (skipped) where the server's programs, pactl/parec or dbus-daemon are missing.
Every wait is a poll with a deadline; the only fixed wait is the stop itself."""
import subprocess
import sys
import threading
import time

from desktopsound import SINK, Child, Failure, SilentSocket, heard, heard_at_once, played_out, run_checks, wait_until


def wait_for_state(child, wanted, seconds=10):
    seen = []

    def reached():
        seen.append(child.state())
        return seen[-1] in wanted
    try:
        wait_until("", reached, seconds)
    except Failure:
        raise Failure(f"the game's output stayed {seen[-1]}, not {' or '.join(wanted)}")


def sounding(server, before):
    wait_until(f"the cue to sound on {server.name}", lambda: server.loud() > before, 10, every=0.005)


def game_streams(server):
    return [index for index, _ in server.streams() or []]


class Events:
    """What the server reports from now on (pactl subscribe), read as it comes."""

    def __init__(self, session, server):
        self.session = session
        self.server = server
        self.seen = []

    def __enter__(self):
        self.process = subprocess.Popen(["stdbuf", "-oL", "pactl", "subscribe"], env=self.session.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.reader = threading.Thread(target=lambda: self.seen.extend(self.process.stdout), daemon=True)
        self.reader.start()
        # Subscribed once a change made now is reported: one is made at each look until
        # then, as pactl may subscribe only after the first.
        def reported():
            if self.lines("'change' on sink #"):
                return True
            for mute in ("1", "0"):
                self.session.pactl("set-sink-mute", SINK, mute)
            return False
        wait_until(f"pactl subscribe on {self.server.name}", reported, 10)
        return self

    def lines(self, event):
        return [line.strip() for line in list(self.seen) if event in line]

    def __exit__(self, *_):
        self.process.terminate()
        self.process.wait(10)
        self.reader.join(10)


def check_never_answers(session, server, program):
    """A socket where the server's should be, that takes the connection and says nothing:
    no sound, and no thread of the game waits on it for good."""
    with SilentSocket(session):
        child = Child(session, program)
        for _ in range(2):
            child.play()
            wait_for_state(child, ["closed"])
    server.start()
    server.record()
    heard_at_once(child, server, "once a server answered")
    child.end()
    return "a socket that never answers: silence, no thread blocked, the server used once it is there"


def check_no_sink(session, server, program):
    """A server without any sink: a machine without sound for now, until a sink appears."""
    server.restart(sink=False)
    child = Child(session, program)
    for _ in range(3):
        child.play()
        wait_for_state(child, ["closed"])
    server.add_sink()
    server.record()
    heard_at_once(child, server, "once a sink appeared")
    child.end()
    return "a server without a sink: silence, no crash; heard as soon as a sink appears"


def check_sink_unloaded(session, server, program):
    """The sink goes away under the game's stream, sounding and paused. PulseAudio ends the
    stream; PipeWire moves it to a stand-in sink, or leaves it waiting for one. Either way
    the game goes on, silent, until a sink is back."""
    child = Child(session, program)
    heard_at_once(child, server, "before the sink went")

    for paused in (False, True):
        if paused:
            wait_for_state(child, ["paused"])
        else:
            before = server.loud()
            child.play()
            sounding(server, before)
        server.remove_sink()
        child.play()
        child.state()
        server.add_sink()
        server.record()
        # What was asked meanwhile plays on the new sink, or counts as played if it is late.
        played_out(child)
        heard_at_once(child, server, f"after the sink went while {'paused' if paused else 'sounding'} and came back")
    child.end()
    return "the sink unloaded while sounding and while paused: no crash; heard once it is back"


def check_killed_from_mixer(session, server, program):
    """The game's stream ended by the user, from a mixer: the rest of a sounding cue and
    the next cue go to a new stream, heard at once."""
    child = Child(session, program)
    heard_at_once(child, server, "before the kill")

    before = server.loud()
    child.play()
    sounding(server, before)
    (killed,) = game_streams(server)
    server.kill_stream(killed)
    played_out(child)  # what was left of the cue, on a new stream
    heard_at_once(child, server, "after its stream was killed while sounding")

    wait_for_state(child, ["paused"])
    (killed,) = game_streams(server)
    server.kill_stream(killed)
    # The server tells the game, which closes its output; PipeWire, busy, sometimes
    # does not, and the next play learns it from the server refusing the resume.
    heard_at_once(child, server, "after its stream was killed while paused")
    child.end()
    return "the stream killed from a mixer, sounding and paused: a new stream, heard at once"


def check_stopped(session, server, program):
    """The server hangs for eight seconds, with the stream running and with it paused. A
    click early in the hang would sound seven seconds late when it wakes: it must not."""
    child = Child(session, program)
    for paused in (False, True):
        heard_at_once(child, server, "before the stop")
        if paused:
            wait_for_state(child, ["paused"])
        server.stop()
        stopped = time.monotonic()
        try:
            child.play()
            child.state()  # the game answers while the server hangs
            time.sleep(max(0.0, stopped + 8 - time.monotonic()))
        finally:
            server.cont()
        before = server.loud()
        if heard(server, before, 3):
            raise Failure(f"a click made early in an 8 s stop of {server.name} sounded when it woke"
                          f" (the stream {'paused' if paused else 'running'})")
        heard_at_once(child, server, "after the stop")
    child.end()
    return "a server stopped 8 s: the click made early in the stop is not heard when it wakes; the next one is"


def check_restarts(session, server, program):
    """The server restarts, as after a crash or an update; its sink starts late (a fresh null
    sink renders a first block of two seconds). The first click after each restart is heard,
    and the game opens one new stream for it."""
    child = Child(session, program)
    heard_at_once(child, server, "before the restarts")
    for restart in range(4):
        server.restart()
        with Events(session, server) as events:
            before = server.loud()
            # Three clicks while the sink may still be waking: they wait in one stream.
            for click in range(3):
                child.play()
                if click < 2:
                    time.sleep(0.4)
            if not heard(server, before, 5):
                raise Failure(f"no cue heard within 5 s after restart {restart + 1} of {server.name}")
            played_out(child)
            new = events.lines("'new' on sink-input")
        if len(new) != 1:
            raise Failure(f"restart {restart + 1} of {server.name}: the game opened {len(new)} streams: {new}")
    child.end()
    return "four restarts: the clicks after each are heard, through one new stream"


def recover(server):
    """What a failed check may leave: the server stopped, or gone."""
    server.cont()
    if not server.ready():
        server.restart()


def main():
    # Each check with a game of its own, and the server as the last one left it: the
    # first starts it, no_sink restarts it without a sink and adds one the others use.
    return run_checks(__doc__, (check_never_answers, check_no_sink, check_sink_unloaded, check_killed_from_mixer,
                                check_stopped, check_restarts), recover=recover)


if __name__ == "__main__":
    sys.exit(main())
