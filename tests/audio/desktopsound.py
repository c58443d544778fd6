"""A private desktop session with a sound server in it, as a player's desktop has it:
PulseAudio, or PipeWire with pipewire-pulse and WirePlumber, each with a null sink named
"cues" as its default sink, found by libpulse at $XDG_RUNTIME_DIR/pulse/native. Used by
tst_soundserver.py (which says how the servers run headless, as root) and by the
benchmarks. Every process started here dies with the script that started it."""
import ctypes
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

# The bounded wait and the failure the end-to-end tests use, from tools/xdisplay.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from xdisplay import Failure, wait_for  # noqa: E402

SINK = "cues"
LOUD = 4000  # a sample louder than this is sound, not noise
CUE_SAMPLES = 14400  # cuechild's cue: 0.3 s at 48 kHz, a square wave at +-8000

_libc = ctypes.CDLL(None, use_errno=True)


def die_with_parent():
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def wait_until(what, condition, seconds, every=0.05):
    return wait_for(what, condition, seconds, every)


class Child:
    """cuechild, which plays its cue on each line "play", answers a line "state" with the
    output's state, and echoes each line once it has handled it."""

    def __init__(self, session, program, wrapper=()):
        """wrapper: a command that runs the program, ahead of its path."""
        self.errors = os.path.join(session.home, "cuechild.log")
        with open(self.errors, "w") as errors:
            self.process = subprocess.Popen([*wrapper, program], env=session.env, stdin=subprocess.PIPE,
                                            stdout=subprocess.PIPE, stderr=errors, preexec_fn=die_with_parent)
        session.processes.append(self.process)
        session.games.append(self.process)

    def ask(self, line, answers):
        """Sends a line and returns the lines the game answers, within a deadline."""
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()
        deadline = time.monotonic() + 10
        got = b""
        while got.count(b"\n") < answers:
            ready, _, _ = select.select([self.process.stdout], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(self.process.stdout.fileno(), 256) if ready else b""
            if not chunk:
                status = self.process.poll()
                how = f"it ended with {status}" if status is not None else "it still runs"
                raise Failure(f"the game stopped answering (at {line!r}; {how}):\n" + open(self.errors).read())
            got += chunk
        return got.decode().splitlines()

    def play(self):
        (echo,) = self.ask("play", 1)
        if echo != "play":
            raise Failure(f"the game answered {echo!r} to a play")

    def state(self):
        """The output's state, as the game answers a line "state"."""
        return self.answer_state()[0]

    def playing(self):
        """Whether the cue still plays: it is not yet mixed to its end."""
        return self.answer_state()[1] == "playing"

    def answer_state(self):
        first, echo = self.ask("state", 2)
        if not first.startswith("state ") or echo != "state":
            raise Failure(f"the game answered {first!r}, {echo!r} to a question of its state")
        return first.split()[1:3]

    def end(self):
        self.process.stdin.close()
        try:
            status = self.process.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("the game did not end within 30 s of the end of its input")
        if status != 0:
            raise Failure(f"the game exited with {status}:\n" + open(self.errors).read())


def heard(server, before, seconds):
    """Whether most of a cue more has reached the monitor, polled for up to the given time."""
    try:
        return wait_until("", lambda: server.loud() - before >= CUE_SAMPLES * 2 // 3, seconds)
    except Failure:
        return False


def heard_at_once(child, server, what, seconds=5):
    """Plays once; the cue must reach the monitor, within the player's patience for a sink
    that is waking (it may take two seconds). Returns once the cue has played to its end,
    so that the next play starts it anew."""
    before = server.loud()
    read = server.read
    child.play()
    if not heard(server, before, seconds):
        raise Failure(f"a cue played {what} was not heard on {server.name} within {seconds} s: "
                      + seen_meanwhile(child, server, read, before))
    played_out(child)


def seen_meanwhile(child, server, read, loud):
    """What a failed wait saw: whether the monitor's recorder took samples at all, and
    what the game and the server say of the game's stream."""
    samples = (server.read - read) // 2
    runs = server.loud_runs(read)
    try:
        state, cue = child.answer_state()
    except Failure as failure:
        state, cue = str(failure), "?"
    return (f"the monitor's recorder took {samples} samples, {server.loud() - loud} of them loud; "
            f"the loud stretches (ms from the recorder's start, ms long): {runs}; "
            f"the game's output is {state}, its cue {cue}; the server's streams (index, corked): "
            f"{server.streams()}")


def played_out(child):
    """Waits until the cue has played to its end, or counts as played: a play after it is
    heard from its start."""
    wait_until("the cue to play to its end", lambda: not child.playing(), 10)


class Session:
    """A private desktop session: its folders, its session bus, and every process started in it."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="vormat-sound-")
        self.runtime = os.path.join(self.home, "runtime")
        os.mkdir(self.runtime, 0o700)
        # What a developer's own session would otherwise hand the game and the servers
        # (its server, its sink, a forced SDL driver, its display and bus) is left out:
        # the game finds this session's server as a player's game finds theirs.
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("PULSE_SERVER", "PULSE_SINK", "PULSE_COOKIE", "SDL_AUDIODRIVER", "DISPLAY",
                                 "WAYLAND_DISPLAY", "PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR",
                                 "DBUS_SESSION_BUS_ADDRESS")}
        self.env.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_STATE_HOME=os.path.join(self.home, "state"),
                        XDG_DATA_HOME=os.path.join(self.home, "data"))
        self.processes = []
        self.games = []

    def spawn(self, argv, log=None, **options):
        output = open(os.path.join(self.home, log), "a") if log else subprocess.DEVNULL
        process = subprocess.Popen(argv, env=self.env, stdout=output, stderr=output,
                                   preexec_fn=die_with_parent, **options)
        if log:
            output.close()
        self.processes.append(process)
        return process

    def log(self, name):
        try:
            return open(os.path.join(self.home, name)).read()[-3000:]
        except OSError:
            return ""

    def start_bus(self):
        bus = os.path.join(self.runtime, "bus")
        daemon = self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus],
                            log="dbus.log")
        wait_until("the session bus", lambda: os.path.exists(bus) or daemon.poll() is not None, 20)
        if daemon.poll() is not None:
            raise Failure("the session bus did not start:\n" + self.log("dbus.log"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus

    def pactl(self, *args):
        try:
            done = subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True, timeout=10)
        except subprocess.TimeoutExpired:
            return None
        return done.stdout if done.returncode == 0 else None

    def end_games(self):
        """Ends the games a failed check left running."""
        for game in self.games:
            kill(game)

    def close(self):
        for process in reversed(self.processes):
            kill(process)
        shutil.rmtree(self.home, ignore_errors=True)


def kill(process):
    if process and process.poll() is None:
        process.kill()
    if process:
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            pass


class Server:
    """What both servers share: readiness, the monitor's recording and the game's streams."""
    name = ""
    programs = ()

    def __init__(self, session):
        self.session = session
        self.recorder = None
        self.recording = None
        self.read = 0  # bytes of the recording counted so far
        self.counted = 0  # loud samples in all recordings so far
        self.starts = 0

    def ready(self):
        info = self.session.pactl("info")
        return info is not None and f"Default Sink: {SINK}\n" in info

    def answers(self):
        return self.session.pactl("info") is not None

    def wait_ready(self, daemon, log, sink=True):
        def up():
            if daemon.poll() is not None:
                raise Failure(f"{self.name} exited ({daemon.returncode}):\n" + self.session.log(log))
            return self.ready() if sink else self.answers()
        what = f"with the sink {SINK} as its default" if sink else "answering"
        wait_until(f"{self.name} {what}", up, 30, every=0.1)

    def sinks(self):
        text = self.session.pactl("list", "short", "sinks")
        return [line.split("\t")[1] for line in (text or "").splitlines() if "\t" in line]

    def add_sink(self):
        """Loads a null sink named SINK, as a user plugging in a device, and makes it the default."""
        module = self.session.pactl("load-module", "module-null-sink", f"sink_name={SINK}")
        if module is None:
            raise Failure(f"{self.name} did not load a null sink")
        self.sink_module = module.strip()
        self.session.pactl("set-default-sink", SINK)
        wait_until(f"{self.name} with the new sink {SINK} as its default", self.ready, 10, every=0.1)

    def remove_sink(self):
        """Unloads the sink add_sink loaded, as a user pulling out a device."""
        self.session.pactl("unload-module", self.sink_module)
        wait_until(f"the sink {SINK} gone from {self.name}", lambda: SINK not in self.sinks(), 10, every=0.1)

    def restart(self, sink=True):
        """Kills the server and starts it again, as a crash and the session's restart do."""
        self.kill()
        self.start(sink)
        if sink:
            self.record()

    def kill_stream(self, index):
        """Ends a sink input, as a mixer's "kill" does, and returns once the server no
        longer has it. PipeWire, busy, now and then answers a kill and keeps the stream
        playing, as if it had not come: the kill is then made again, as a user would,
        three times at most."""
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "killstream.py")
        for _ in range(3):
            try:
                subprocess.run([sys.executable, script, str(index)], env=self.session.env, timeout=10)
            except subprocess.TimeoutExpired:
                raise Failure(f"{self.name} did not answer the kill of the sink input {index}") from None
            try:
                wait_until("", lambda: index not in [i for i, _ in self.streams() or []], 2)
                return
            except Failure:
                pass
        raise Failure(f"{self.name} still has the sink input {index} after three kills")

    def stop(self):
        """Stops the server's processes (SIGSTOP): the server hangs, its sockets stay."""
        for process in self.processes():
            process.send_signal(signal.SIGSTOP)

    def cont(self):
        for process in self.processes():
            process.send_signal(signal.SIGCONT)

    def record(self):
        """Records the sink's monitor from now on, into a new file."""
        kill(self.recorder)
        self.starts += 1
        self.recording = os.path.join(self.session.home, f"monitor-{self.starts}.raw")
        self.read = 0
        self.recorder = self.session.spawn(
            ["parec", "-d", SINK + ".monitor", "--raw", "--format=s16le", "--rate=48000", "--channels=1",
             "--latency-msec=20", self.recording], log="parec.log")
        # The recorder is on once the monitor's samples reach its file. Its stream shows
        # on the server before that: PipeWire links it to the monitor a while later, and
        # the start of a cue played meanwhile would never be recorded.
        wait_until("the monitor's recorder", lambda: os.path.exists(self.recording)
                   and os.path.getsize(self.recording) > 0, 10)

    def loud(self):
        """How many loud samples the recordings hold so far, read on from where the last call stopped."""
        try:
            with open(self.recording, "rb") as data:
                data.seek(self.read)
                chunk = data.read()
        except FileNotFoundError:
            return self.counted
        chunk = chunk[:len(chunk) // 2 * 2]
        self.read += len(chunk)
        self.counted += sum(1 for s in struct.unpack(f"<{len(chunk) // 2}h", chunk) if abs(s) > LOUD)
        return self.counted

    def loud_runs(self, since):
        """Where loud sound lies in the recording from byte since on, as (start, length) in
        ms from the recording's start; a square wave's crossings do not break a stretch."""
        with open(self.recording, "rb") as data:
            data.seek(since)
            chunk = data.read()
        samples = struct.unpack(f"<{len(chunk) // 2}h", chunk[:len(chunk) // 2 * 2])
        runs, start, last = [], None, None
        for i, sample in enumerate(samples):
            if abs(sample) <= LOUD:
                continue
            if start is None or i - last > 4:
                if start is not None:
                    runs.append((start, last + 1 - start))
                start = i
            last = i
        if start is not None:
            runs.append((start, last + 1 - start))
        offset = since // 2
        return [(round((offset + begin) / 48), round(length / 48)) for begin, length in runs[:8]]

    def streams(self):
        """The sink inputs on the server, as (index, corked). Only the game plays here."""
        text = self.session.pactl("list", "sink-inputs")
        if text is None:
            return None
        found = []
        for line in text.splitlines():
            line = line.strip()
            if line.startswith("Sink Input #"):
                found.append([int(line[len("Sink Input #"):]), None])
            elif line.startswith("Corked:") and found:
                found[-1][1] = line.split()[1] == "yes"
        return [tuple(stream) for stream in found]


class PulseAudio(Server):
    name = "PulseAudio"
    programs = ("pulseaudio", "pactl", "parec", "dbus-daemon")

    def __init__(self, session):
        super().__init__(session)
        self.daemon = None

    def start(self, sink=True):
        """Starts the server, with the null sink SINK or with no sink at all."""
        modules = [f"--load=module-null-sink sink_name={SINK}"] if sink else []
        self.daemon = self.session.spawn(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", *modules,
             "--load=module-native-protocol-unix", "--load=module-suspend-on-idle"], log="pulseaudio.log")
        self.wait_ready(self.daemon, "pulseaudio.log", sink)

    def processes(self):
        return [self.daemon]

    def kill(self):
        kill(self.daemon)
        kill(self.recorder)


class PipeWire(Server):
    name = "PipeWire"
    programs = ("pipewire", "pipewire-pulse", "wireplumber", "pactl", "parec", "dbus-daemon")
    FRAGMENT = f"""context.objects = [
    {{ factory = adapter
       args = {{ factory.name = support.null-audio-sink node.name = {SINK} media.class = Audio/Sink
                audio.position = [ FL FR ] object.linger = true }} }}
]
"""

    def __init__(self, session):
        super().__init__(session)
        self.daemon = self.manager = self.pulse = None
        folder = os.path.join(session.env["XDG_CONFIG_HOME"], "pipewire", "pipewire.conf.d")
        os.makedirs(folder)
        self.fragment = os.path.join(folder, "cues.conf")
        # No Bluetooth here. Its monitor would load WirePlumber's logind module, which
        # ends WirePlumber where no systemd-logind runs (a chroot, a container).
        folder = os.path.join(session.env["XDG_CONFIG_HOME"], "wireplumber", "bluetooth.lua.d")
        os.makedirs(folder)
        with open(os.path.join(folder, "60-no-bluetooth.lua"), "w") as fragment:
            fragment.write("bluez_monitor.enabled = false\n")

    def start(self, sink=True):
        """Starts the server, with the null sink SINK or with no sink at all."""
        if sink:
            with open(self.fragment, "w") as fragment:
                fragment.write(self.FRAGMENT)
        elif os.path.exists(self.fragment):
            os.remove(self.fragment)
        self.daemon = self.session.spawn(["pipewire"], log="pipewire.log")
        wait_until("the pipewire socket", lambda: os.path.exists(os.path.join(self.session.runtime, "pipewire-0"))
                   or self.daemon.poll() is not None, 20)
        self.manager = self.session.spawn(["wireplumber"], log="wireplumber.log")
        if self.pulse is None or self.pulse.poll() is not None:
            self.pulse = self.session.spawn(["pipewire-pulse"], log="pipewire-pulse.log")
        self.wait_ready(self.daemon, "pipewire.log", sink)

    def processes(self):
        return [self.daemon, self.manager, self.pulse]

    def kill(self):
        # The daemon crashes; the session manager follows it, the pulse server stays.
        kill(self.daemon)
        try:
            if self.manager:
                self.manager.wait(10)
        except subprocess.TimeoutExpired:
            kill(self.manager)
        kill(self.recorder)


SERVERS = {"pulseaudio": PulseAudio, "pipewire": PipeWire}
SKIP = 77


class SilentSocket:
    """A socket where the server's should be, that takes connections and never answers;
    for a with-block, with no server running."""

    def __init__(self, session):
        folder = os.path.join(session.runtime, "pulse")
        os.makedirs(folder, exist_ok=True)
        self.path = os.path.join(folder, "native")

    def __enter__(self):
        if os.path.exists(self.path):  # left by a server that was killed
            os.remove(self.path)
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen(64)
        return self

    def __exit__(self, *_):
        self.listener.close()
        os.remove(self.path)


def run_checks(usage, checks, prepare=None, recover=None):
    """Runs each check, as check(session, server, cuechild), against the server the command
    line names (pulseaudio|pipewire CUECHILD) in a session of its own, and prints PASS or
    FAIL for each, with the end of the logs after a failure. prepare(check, server) comes
    before each check, recover(server) after each failure. Returns the exit status: SKIP
    where the server's programs are missing."""
    if len(sys.argv) != 3 or sys.argv[1] not in SERVERS:
        raise SystemExit(usage)
    kind = SERVERS[sys.argv[1]]
    missing = [program for program in kind.programs if not shutil.which(program)]
    if missing:
        print("SKIP: not installed: " + ", ".join(missing))
        return SKIP
    # A terminated run still cleans up.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    session = Session()
    passed = failed = 0
    try:
        try:
            session.start_bus()
        except Failure as failure:
            print(f"FAIL: {failure}")
            return 1
        server = kind(session)
        for check in checks:
            try:
                if prepare:
                    prepare(check, server)
                print("PASS: " + check(session, server, sys.argv[2]), flush=True)
                passed += 1
            except Failure as failure:
                print(f"FAIL: {check.__name__}: {failure}", flush=True)
                failed += 1
                for log in ("cuechild.log", "pulseaudio.log", "pipewire.log", "pipewire-pulse.log"):
                    text = session.log(log).strip()
                    if text:
                        print(f"--- {log} (its end)\n{text}")
                session.end_games()
                if recover:
                    recover(server)
    finally:
        session.close()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0
