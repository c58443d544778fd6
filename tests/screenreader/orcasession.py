"""A desktop session with a screen reader in it, as a blind player's has it: an X
display (Xvfb) with a window manager, a session bus of its own on which the
accessibility bus is started as a desktop starts it, a sound server (PulseAudio with
a null sink) that the speech plays into, the player's locale, and Orca, which turns
accessibility on as it starts and speaks through speech-dispatcher and espeak-ng.
What Orca speaks is read from its debug output, line by line as it is written. Every
wait is bounded; every process started here ends with the session."""

import ctypes
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from xdisplay import Display, Failure, wait_for  # noqa: E402

_libc = ctypes.CDLL(None, use_errno=True)
# "SPEECH OUTPUT: 'text'" and the voice it is spoken in, written as a dictionary.
# speech-dispatcher's settings, which Orca writes as it hands an utterance on.
SETTINGS = re.compile(r"SD rate (-?\d+), pitch -?\d+, volume \d+, language (\S+)")
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\S+)? ?\[?\{.*\}\]?$")


def die_with_parent():
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Speech:
    """Orca's debug output, read as it comes: Python line-buffers a file that is a
    terminal, so each line is here as soon as Orca has written it."""

    def __init__(self):
        self.master, slave = pty.openpty()
        self.path = os.ttyname(slave)
        self.slave = slave
        self.lines = []  # (arrival on the monotonic clock, line)
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            now = time.monotonic()
            pending += chunk
            *complete, pending = pending.split(b"\n")
            with self.lock:
                for line in complete:
                    self.lines.append((now, line.decode("utf-8", "replace").rstrip("\r")))

    def count(self):
        with self.lock:
            return len(self.lines)

    def spoken_since(self, mark):
        """What Orca has spoken since line number mark: (arrival, text) pairs."""
        with self.lock:
            lines = self.lines[mark:]
        return [(at, match[1]) for at, line in lines if (match := SPOKEN.search(line))]

    def spoken_with_settings_since(self, mark):
        """As spoken_since, with speech-dispatcher's rate and language for each
        utterance, from the lines Orca writes as it hands it on: (arrival, text, rate,
        language), rate and language None where Orca has not written them yet."""
        with self.lock:
            lines = self.lines[mark:]
        spoken = []
        for i, (at, line) in enumerate(lines):
            if not (match := SPOKEN.search(line)):
                continue
            settings = next((found for _, later in lines[i + 1:i + 12] if (found := SETTINGS.search(later))), None)
            spoken.append((at, match[1], int(settings[1]) if settings else None, settings[2] if settings else None))
        return spoken

    def lines_since(self, mark):
        with self.lock:
            return [line for _, line in self.lines[mark:]]

    def text(self):
        with self.lock:
            return "\n".join(line for _, line in self.lines)

    def close(self):
        for fd in (self.slave, self.master):
            try:
                os.close(fd)
            except OSError:
                pass


class OrcaBusy(Exception):
    """Another Orca runs as this user (the player's own, or another test's): Orca
    starts only as a user's one screen reader, whatever session it is in."""


class Session:
    def __init__(self, locale="fi_FI.UTF-8"):
        self.home = tempfile.mkdtemp(prefix="vormat-screenreader-")
        self.runtime = os.path.join(self.home, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.processes = []
        self.speech = None
        self.display = Display(self.home)
        env = {k: v for k, v in self.display.env.items()
               if k not in ("DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "QT_ACCESSIBILITY",
                            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "SDL_AUDIODRIVER", "PULSE_SERVER",
                            "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
                            "QT_FONT_DPI", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "WAYLAND_DISPLAY")}
        # Orca keeps its settings in the home folder and reads GNOME's through
        # GSettings: a fresh user's, held in memory, as no dconf service runs here.
        env.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_DATA_HOME=os.path.join(self.home, "data"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                   GSETTINGS_BACKEND="memory")
        for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE"):
            env.pop(name, None)
        # The player's locale, compiled here as a player's system has it generated: Orca
        # speaks its own words (role names) and picks its voice by it, and the game its
        # language. Machines generate only the locales their users chose.
        locales = os.path.join(self.home, "locales")
        os.mkdir(locales)
        language, _, charset = locale.partition(".")
        subprocess.run(["localedef", "-i", language, "-f", charset or "UTF-8", os.path.join(locales, locale)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        env.update(LANG=locale, LOCPATH=locales)
        self.env = env
        self.display.env = env

    def spawn(self, argv, log, env=None, **options):
        with open(os.path.join(self.home, log), "a") as output:
            process = subprocess.Popen(argv, env=env or self.env, stdout=output, stderr=output,
                                       preexec_fn=die_with_parent, **options)
        self.processes.append(process)
        return process

    def log(self, name):
        try:
            with open(os.path.join(self.home, name), errors="replace") as log:
                return log.read()[-3000:]
        except OSError:
            return ""

    def start(self):
        """The window manager, the session bus and Orca, which is ready once it has
        said that it is on."""
        self.start_desktop()
        return self.start_orca()

    def start_desktop(self):
        """The window manager and the session bus, with the accessibility bus started
        on it as a desktop's session starts it, with no screen reader on yet."""
        self.display.start_window_manager()
        bus = os.path.join(self.runtime, "bus")
        daemon = self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                             "--address=unix:path=" + bus], "dbus.log")
        wait_for("the session bus", lambda: os.path.exists(bus) or daemon.poll() is not None, 20)
        if daemon.poll() is not None:
            raise Failure("the session bus did not start:\n" + self.log("dbus.log"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus
        # The desktop's sound server, where speech-dispatcher plays what espeak-ng says:
        # without one it cannot play, and Orca waits on it.
        pulse = self.spawn(["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n",
                            "--load=module-null-sink sink_name=speakers", "--load=module-native-protocol-unix"],
                           "pulseaudio.log")
        wait_for("the sound server", lambda: os.path.exists(os.path.join(self.runtime, "pulse", "native"))
                 or pulse.poll() is not None, 30)
        if pulse.poll() is not None:
            raise Failure("the sound server did not start:\n" + self.log("pulseaudio.log"))
        # Asking for its address starts it by D-Bus activation and returns once it runs.
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.a11y.Bus.GetAddress"], env=self.env, check=True, timeout=20,
                       stdout=subprocess.DEVNULL)

    def start_orca(self):
        """Orca, which turns accessibility on as it starts, ready once it has said so."""
        self.speech = Speech()
        orca = self.spawn(["orca", "--debug-file", self.speech.path], "orca.log")
        wait_for("Orca to start", lambda: self.speech.spoken_since(0) or orca.poll() is not None, 60)
        if orca.poll() is not None:
            if "Another screen reader process is already running" in self.log("orca.log"):
                raise OrcaBusy()
            raise Failure("Orca ended at start:\n" + self.log("orca.log"))
        return self.speech.spoken_since(0)

    def close(self):
        # Orca starts speech-dispatcher, which leaves its parent; it is this session's
        # by the socket in the session's folder.
        for pid in (int(name) for name in os.listdir("/proc") if name.isdigit()):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                    mine = self.runtime.encode() in cmdline.read()
            except OSError:
                continue
            if mine:
                try:
                    os.kill(pid, signal.SIGTERM)
                except OSError:
                    pass
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(10)
        self.display.close()
        if self.speech:
            self.speech.close()
        shutil.rmtree(self.home, ignore_errors=True)
