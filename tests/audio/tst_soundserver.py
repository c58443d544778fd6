#!/usr/bin/env python3
"""The desktop's sound server as a player has it: cuechild finds it by the default
socket, $XDG_RUNTIME_DIR/pulse/native, with no PULSE_SERVER and no SDL_AUDIODRIVER.
Against PulseAudio, or PipeWire with pipewire-pulse and WirePlumber, each with a null
sink named "cues" whose monitor parec records, it checks that
  - a server that starts after the game first tried to play is used once it is up;
  - a server killed (SIGKILL) while a cue sounds, then started again, is used again;
  - after more than a second of silence the game's stream waits paused (corked) on the
    server, and the next cue is heard through that same stream, resumed;
  - cues played back to back, each as soon as the last is mixed to its end, reach the
    sink whole and once each;
  - a click that the game's level end stops in the same handler, as it plays the outcome
    cue, is not heard at all: the outcome cue is the first sound.

Usage: tst_soundserver.py pulseaudio|pipewire CUECHILD
Exits 77 (skipped) where the server's programs, pactl/parec or dbus-daemon are missing.

Each run is a private desktop session: HOME, XDG_RUNTIME_DIR, XDG_CONFIG_HOME and
XDG_STATE_HOME in a scratch folder, and a session bus of its own (dbus-daemon on
$XDG_RUNTIME_DIR/bus, as systemd's user session places it); DISPLAY is dropped so that
libpulse finds no server named on an X display. Headless, as root, in a container with
no sound card and no systemd user session:
  - PulseAudio 16 runs as root (it warns) with -n and three modules: a null sink, the
    native protocol on its default socket (cookie authentication, the cookie under the
    shared XDG_CONFIG_HOME) and suspend-on-idle, as a desktop's default.pa loads it.
  - PipeWire 0.3.65, pipewire-pulse and WirePlumber 0.4 need nothing changed to run as
    root: only their systemd units refuse root (ConditionUser=!root), and those are not
    used. WirePlumber finds no devices (no ALSA cards, no udev, no libcamera) and warns;
    without RTKit on the bus the real-time module keeps normal priority. The null sink
    comes from a fragment in $XDG_CONFIG_HOME/pipewire/pipewire.conf.d, so that it comes
    back with the daemon: one made by `pactl load-module` lives in pipewire-pulse on a
    connection that dies with the daemon.
  - SIGKILL of the pipewire daemon: WirePlumber exits by itself; pipewire-pulse keeps
    running and holding the socket, drops its clients ("Connection terminated") and
    refuses new ones ("Host is down") until the daemon is back. The test restarts
    pipewire and WirePlumber and leaves pipewire-pulse running, as the user session's
    units do (only the failed service restarts).
Every process started here gets SIGKILL when the script ends, however it ends: at the
end or on SIGTERM through the cleanup, and by the kernel (parent-death signal) if the
script itself is killed. Every wait is a poll with a deadline."""
import struct
import sys

from desktopsound import CUE_SAMPLES, LOUD, Child, Failure, heard, heard_at_once, played_out, run_checks, wait_until


def wait_for_failed_try(child):
    """Waits until the open that the first play posted has failed and the output is closed
    again. The server must start only after that, or an open under way could find it up."""
    seen = []

    def closed():
        seen.append(child.state())
        return seen[-1] == "closed"
    try:
        wait_until("", closed, 20)
    except Failure:
        raise Failure(f"the game's output did not close after an open with no server: {seen[-1]}")


def check_late_start(session, server, program):
    child = Child(session, program)
    # The game tries to play before any server is up, and goes on.
    child.play()
    wait_for_failed_try(child)
    server.start()
    server.record()
    heard_at_once(child, server, "after it started late")
    child.end()
    return f"the first cue after {server.name} started late is heard"


def check_killed_mid_cue(session, server, program):
    child = Child(session, program)
    heard_at_once(child, server, "before it was killed")
    before = server.loud()
    child.play()
    wait_until("the cue to sound before the kill", lambda: server.loud() > before, 10, every=0.005)
    server.kill()
    if server.loud() - before >= CUE_SAMPLES:
        raise Failure(f"the cue had ended before {server.name} was killed")
    child.play()  # no server: the game goes on
    server.start()
    server.record()
    # What was asked meanwhile plays once the server is back (PipeWire's pulse server
    # outlives the daemon, and holds the open until it returns), or counts as played:
    # a play while it still sounds would not start a cue of its own.
    played_out(child)
    heard_at_once(child, server, "after it was killed mid-cue and came back")
    child.end()
    return f"the first cue after {server.name} was killed mid-cue and came back is heard"


def check_pause_and_resume(session, server, program):
    child = Child(session, program)
    heard_at_once(child, server, "before the silence")

    # After a second of silence the stream waits on the server, corked.
    seen = []

    def corked():
        seen.append(server.streams())
        return seen[-1] and len(seen[-1]) == 1 and seen[-1][0][1]
    try:
        wait_until("", corked, 10, every=0.1)
    except Failure:
        some = next((streams for streams in reversed(seen) if streams), [])
        raise Failure(f"after a silence the game's stream is not corked on {server.name}: "
                      f"sink inputs as (index, corked) {seen[-1]}, the last seen {some}")
    paused = seen[-1][0][0]
    if child.state() != "paused":
        raise Failure(f"the server shows the stream corked, but the game's output is {child.state()}")

    # The next cue resumes that stream, and is heard through it.
    before = server.loud()
    child.play()
    if not heard(server, before, 5):
        raise Failure(f"the cue after the silence was not heard on {server.name}")
    now = server.streams()
    if [index for index, _ in now or []] != [paused]:
        raise Failure(f"the cue after the silence played through a new stream: {paused} was paused, "
                      f"the server has {now}")
    child.end()
    return f"after a silence the game's stream waits corked on {server.name}; the next cue resumes it"


def wait_for_pause(child):
    """Once paused, a second of silence has been mixed since the last sound: all of it
    has reached the monitor."""
    wait_until("the game's stream to pause", lambda: child.state() == "paused", 10)


def check_back_to_back(session, server, program):
    """Each play is brought forward over the silence queued on the server, after the
    tail of the cue before it that is still queued there. Written over that tail, it
    would cut the last cue short; written twice, it would sound longer."""
    child = Child(session, program)
    heard_at_once(child, server, "before the cues back to back")

    cues = 20
    # PulseAudio's monitor records a few samples short where the stream resumes and
    # where its sink rewinds for a play brought forward: under a millisecond on a quiet
    # machine, up to two in all on a loaded one (PipeWire's is whole). A play written
    # over the tail of the cue before it cuts a buffer or more at each join; a repeat
    # adds. On a machine starved of CPU the server may also run the stream dry now and
    # then, and drop what comes late, in the middle of a cue: that chain measures the
    # machine, so a chain short by more is played again, twice at most. A fault at the
    # joins cuts every chain; nothing the machine does adds sound.
    short = []
    for _ in range(3):
        wait_for_pause(child)
        before = server.loud()
        child.ask(f"chain {cues}", 1)
        wait_for_pause(child)
        loud = server.loud() - before - cues * CUE_SAMPLES
        if loud > 4:
            raise Failure(f"{cues} cues back to back gave {loud:+} loud samples at the monitor on {server.name} "
                          f"against {cues} × {CUE_SAMPLES}: some sounded twice")
        if loud >= -192:
            break
        short.append(loud)
    else:
        raise Failure(f"{cues} cues back to back, three times, gave {short} loud samples at the monitor on "
                      f"{server.name} against {cues} × {CUE_SAMPLES}: cut short at the joins")
    child.end()
    again = f" (after {len(short)} chain(s) short by {short} samples on a starved machine)" if short else ""
    return f"{cues} cues back to back on {server.name}: each heard whole, once{again}"


def check_level_end(session, server, program):
    """At a level's end the game plays the click, and in the same handler stops and
    rewinds it and plays the outcome cue: a click cut off at once. Brought forward and
    written where the server plays next before the stop, a piece of it would reach the
    sink ahead of the outcome cue (a square wave twice as loud, ±16000 against ±8000)."""
    child = Child(session, program)
    heard_at_once(child, server, "before the level's end")
    heard_pieces = []
    for _ in range(10):
        # From a silence, the stream running, as the click before the last one left it.
        played_out(child)
        since = silence_at_monitor(server)
        child.ask("levelend", 1)
        wait_until("the outcome cue to play out", lambda: not child.playing(), 10)
        wait_until("the outcome cue at the monitor", lambda: outcome_heard(server, since), 5)
        heard_pieces.append(click_before_outcome(server, since))
    if any(heard_pieces):
        raise Failure(f"a click stopped at a level's end was heard on {server.name} before the outcome cue, "
                      f"as loud samples of ten level ends: {heard_pieces}")
    child.end()
    return f"a click stopped at a level's end is not heard on {server.name}, ten times in ten"


def silence_at_monitor(server):
    """Waits until the monitor has recorded 50 ms of silence after the last sound (the
    tail of a cue mixed to its end may still be on its way), and returns where in the
    recording that silence begins."""
    server.loud()
    start = server.read
    begins = [start]

    def quiet():
        samples = recorded(server, start)
        last = max((i for i, sample in enumerate(samples) if abs(sample) > 4000), default=-1)
        begins[0] = start + 2 * (last + 1)
        return len(samples) - (last + 1) >= 2400
    wait_until("a silence at the monitor", quiet, 10)
    return begins[0]


def recorded(server, since):
    with open(server.recording, "rb") as data:
        data.seek(since)
        chunk = data.read()
    return struct.unpack(f"<{len(chunk) // 2}h", chunk[:len(chunk) // 2 * 2])


def outcome_heard(server, since):
    return sum(1 for sample in recorded(server, since) if abs(sample) > LOUD) >= CUE_SAMPLES * 2 // 3


def click_before_outcome(server, since):
    """The loud samples before the outcome cue's first, and those where both sound at
    once (louder than the outcome alone). The outcome cue's level is what most of the
    loud samples have: PipeWire's mono stream reaches its stereo sink's monitor quieter."""
    samples = recorded(server, since)
    loud = sorted(abs(sample) for sample in samples if abs(sample) > LOUD)
    level = loud[len(loud) // 2]
    first = next(i for i, sample in enumerate(samples) if abs(sample) > level * 3 // 4)
    return sum(1 for sample in samples[:first] if abs(sample) > LOUD) + sum(
        1 for sample in samples[first:] if abs(sample) > level * 5 // 4)


def start_once(check, server):
    """The first check starts the server itself; the others need it up."""
    if check is not check_late_start and not server.ready():
        server.start()
        server.record()


def main():
    # Each check with a game of its own.
    return run_checks(__doc__, (check_late_start, check_killed_mid_cue, check_pause_and_resume, check_back_to_back,
                                check_level_end), prepare=start_once)


if __name__ == "__main__":
    sys.exit(main())
