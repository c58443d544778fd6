"""A private desktop session with a sound server in it, as a player's desktop has it:
PulseAudio, or PipeWire with pipewire-pulse and WirePlumber, each with a null sink named
"cues" as its default sink, found by libpulse at $XDG_RUNTIME_DIR/pulse/native. Used by
tst_soundserver.py (which says how the servers run headless, as root) and by the
benchmarks. Every process started here dies with the script that started it."""
import ctypes
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile

# The bounded wait and the failure the end-to-end tests use, from tools/xdisplay.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from xdisplay import Failure, wait_for  # noqa: E402

SINK = "cues"
LOUD = 4000  # a sample louder than this is sound, not noise

_libc = ctypes.CDLL(None, use_errno=True)


def die_with_parent():
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def wait_until(what, condition, seconds, every=0.05):
    return wait_for(what, condition, seconds, every)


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

    def wait_ready(self, daemon, log):
        def up():
            if daemon.poll() is not None:
                raise Failure(f"{self.name} exited ({daemon.returncode}):\n" + self.session.log(log))
            return self.ready()
        wait_until(f"{self.name} with the sink {SINK} as its default", up, 30, every=0.1)

    def record(self):
        """Records the sink's monitor from now on, into a new file."""
        kill(self.recorder)
        self.starts += 1
        self.recording = os.path.join(self.session.home, f"monitor-{self.starts}.raw")
        self.read = 0
        self.recorder = self.session.spawn(
            ["parec", "-d", SINK + ".monitor", "--raw", "--format=s16le", "--rate=48000", "--channels=1",
             "--latency-msec=20", self.recording], log="parec.log")
        # The recorder is on once its stream shows on the server.
        wait_until("the monitor's recorder", lambda: self.session.pactl("list", "short", "source-outputs"), 10)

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

    def start(self):
        self.daemon = self.session.spawn(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n",
             f"--load=module-null-sink sink_name={SINK}", "--load=module-native-protocol-unix",
             "--load=module-suspend-on-idle"], log="pulseaudio.log")
        self.wait_ready(self.daemon, "pulseaudio.log")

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
        with open(os.path.join(folder, "cues.conf"), "w") as fragment:
            fragment.write(self.FRAGMENT)
        # No Bluetooth here. Its monitor would load WirePlumber's logind module, which
        # ends WirePlumber where no systemd-logind runs (a chroot, a container).
        folder = os.path.join(session.env["XDG_CONFIG_HOME"], "wireplumber", "bluetooth.lua.d")
        os.makedirs(folder)
        with open(os.path.join(folder, "60-no-bluetooth.lua"), "w") as fragment:
            fragment.write("bluez_monitor.enabled = false\n")

    def start(self):
        self.daemon = self.session.spawn(["pipewire"], log="pipewire.log")
        wait_until("the pipewire socket", lambda: os.path.exists(os.path.join(self.session.runtime, "pipewire-0"))
                   or self.daemon.poll() is not None, 20)
        self.manager = self.session.spawn(["wireplumber"], log="wireplumber.log")
        if self.pulse is None or self.pulse.poll() is not None:
            self.pulse = self.session.spawn(["pipewire-pulse"], log="pipewire-pulse.log")
        self.wait_ready(self.daemon, "pipewire.log")

    def kill(self):
        # The daemon crashes; the session manager follows it, the pulse server stays.
        kill(self.daemon)
        try:
            self.manager.wait(10)
        except subprocess.TimeoutExpired:
            kill(self.manager)
        kill(self.recorder)


SERVERS = {"pulseaudio": PulseAudio, "pipewire": PipeWire}
