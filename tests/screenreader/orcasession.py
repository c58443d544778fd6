"""A desktop session with a screen reader in it, as a blind player's has it: an X
display (Xvfb) with a window manager, a session bus of its own on which the
accessibility bus is started as a desktop starts it, and Orca, which turns
accessibility on as it starts. What Orca speaks is read from its debug output, line
by line as it is written. Every wait is bounded; every process started here ends
with the session."""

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
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\S+)? ?\{.*\}$")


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
    def __init__(self):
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
        self.display.start_window_manager()
        bus = os.path.join(self.runtime, "bus")
        daemon = self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                             "--address=unix:path=" + bus], "dbus.log")
        wait_for("the session bus", lambda: os.path.exists(bus) or daemon.poll() is not None, 20)
        if daemon.poll() is not None:
            raise Failure("the session bus did not start:\n" + self.log("dbus.log"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus

        self.speech = Speech()
        orca = self.spawn(["orca", "--debug-file", self.speech.path], "orca.log")
        wait_for("Orca to start", lambda: self.speech.spoken_since(0) or orca.poll() is not None, 60)
        if orca.poll() is not None:
            if "Another screen reader process is already running" in self.log("orca.log"):
                raise OrcaBusy()
            raise Failure("Orca ended at start:\n" + self.log("orca.log"))
        return self.speech.spoken_since(0)

    def close(self):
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
