"""A desktop session of one's own for the desktop tests: a private session bus and a
stand-in system bus, and on them GNOME's compositor (gnome-shell, headless, Wayland
with XWayland) or KDE's (KWin on an Xvfb display, or on Wayland). Each is started
as a player's session starts it, and asked what it sees: gnome-shell through its
Eval call, KWin through its scripting. Every process started here runs in a process
group of its own, which close() ends whole: the bus starts services on its own."""

import glob
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import time

from .display import Display
from .steps import Failure, expect, run, wait_for

START_TIMEOUT = 60  # a compositor's start on a loaded machine


def _unquoted(text):
    """A string as GVariant's text form quotes it, unquoted."""
    simple = {"a": "\a", "b": "\b", "f": "\f", "n": "\n", "r": "\r", "t": "\t", "v": "\v"}

    def one(match):
        escape = match[1]
        if escape[0] in "uU":
            return chr(int(escape[1:], 16))
        return simple.get(escape, escape)
    return re.sub(r"\\(u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|.)", one, text)


def _end_group(process, timeout=10):
    """Ends a child started in a session of its own and whatever it started there:
    SIGTERM to the group, SIGKILL to what is left after timeout."""
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    if process.poll() is None:
        process.wait(timeout=timeout)


SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={path}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Session:
    """A user's session without a desktop yet: a home, a runtime folder, a session
    bus, and a system bus that stands in for the machine's (on which nothing answers:
    no logind, no accounts service, as on a machine without them)."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.home = os.path.join(workdir, "home")
        self.runtime = os.path.join(workdir, "runtime")
        os.makedirs(self.home, exist_ok=True)
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        self.groups = []
        env = {name: value for name, value in os.environ.items()
               if not name.startswith(("DISPLAY", "WAYLAND_", "XDG_", "DBUS_", "QT_", "XAUTHORITY"))}
        env.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                   XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"))
        system_bus = os.path.join(self.runtime, "system_bus")
        config = os.path.join(workdir, "system-bus.conf")
        with open(config, "w") as out:
            out.write(SYSTEM_BUS_CONFIG.format(path=system_bus))
        session_bus = os.path.join(self.runtime, "bus")
        env.update(DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + system_bus,
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + session_bus)
        self.env = env
        try:
            self.start(["dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + config], "system-bus")
            self.start(["dbus-daemon", "--nofork", "--nopidfile", "--session",
                        "--address=unix:path=" + session_bus], "session-bus")
            for path in (system_bus, session_bus):
                wait_for(f"the bus {path}", lambda: os.path.exists(path), 20)
        except BaseException:
            self.close()
            raise

    def start(self, args, name, env=None):
        """A process in a group of its own, its output in NAME.log; ended by close()."""
        log = open(os.path.join(self.workdir, name + ".log"), "wb")
        process = subprocess.Popen(args, env=env or self.env, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, start_new_session=True)
        log.close()
        self.groups.append(process)
        return process

    def log(self, name):
        with open(os.path.join(self.workdir, name + ".log"), errors="replace") as log:
            return log.read()

    def gsettings(self, schema, key, value):
        run(["gsettings", "set", schema, key, value], env=self.env)

    def close(self):
        for process in reversed(self.groups):
            _end_group(process)
        self.groups = []


class GnomeShell:
    """gnome-shell as GNOME's Wayland session runs it, headless, on virtual monitors of
    the sizes given, with XWayland. Its Eval call is what the tests ask it through:
    gnome-shell refuses Eval outside its unsafe mode, which --unsafe-mode (mutter's own
    debugging switch) turns on in this private compositor alone."""

    def __init__(self, session, monitors=("1280x800",)):
        self.session = session
        args = ["gnome-shell", "--headless", "--wayland", "--unsafe-mode", "--wayland-display", "wayland-vormat"]
        for size in monitors:
            args += ["--virtual-monitor", size]
        self.process = session.start(args, "gnome-shell")
        wait_for("gnome-shell to start up", self._ready, START_TIMEOUT, interval=0.2)
        # The session opens on the overview, which a player leaves (starting the game
        # from it does the same) before the game's window is theirs to use.
        self.eval("imports.ui.main.overview.hide() || true")
        wait_for("the overview to close", lambda: not self.eval("imports.ui.main.overview.visible"), 20)
        # The hands: a pointer and a keyboard of the compositor's own, live once the
        # pointer is seen to move.
        self.eval("(() => { const Clutter = imports.gi.Clutter, seat = Clutter.get_default_backend().get_default_seat();"
                  " global.vormatPointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);"
                  " global.vormatKeyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);"
                  " return true; })()")
        wait_for("the pointer to move", lambda: self.move(1, 1) or self.eval("global.get_pointer()")[:2] == [1, 1], 20)
        log = session.log("gnome-shell")
        display = re.search(r"Using public X11 display (:\d+)", log)
        auth = sorted(glob.glob(os.path.join(session.runtime, ".mutter-Xwaylandauth.*")), key=os.path.getmtime)[-1:]
        expect(display is not None and auth, "gnome-shell started no XWayland display")
        # What GNOME's session hands its programs.
        self.env = dict(session.env, WAYLAND_DISPLAY="wayland-vormat", DISPLAY=display[1], XAUTHORITY=auth[0],
                        XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="GNOME", XDG_SESSION_DESKTOP="gnome")

    def _ready(self):
        if self.process.poll() is not None:
            raise Failure(f"gnome-shell ended with status {self.process.returncode}:\n"
                          + self.session.log("gnome-shell")[-3000:])
        try:
            return self.eval("!imports.ui.main.layoutManager._startingUp")
        except Failure:
            return False

    def eval(self, code):
        """The JSON value of a JavaScript expression evaluated in gnome-shell."""
        done = subprocess.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell",
                               "--object-path", "/org/gnome/Shell", "--method", "org.gnome.Shell.Eval", code],
                              env=self.session.env, capture_output=True, text=True, timeout=20)
        match = re.fullmatch(r"\((true|false), '(.*)'\)\s*", done.stdout, re.DOTALL)
        if done.returncode != 0 or not match:
            raise Failure(f"Eval failed: {done.stderr.strip() or done.stdout.strip()}")
        if match[1] != "true":
            raise Failure(f"Eval of {code!r} threw: {match[2]}")
        text = _unquoted(match[2])  # Eval's answer is the value's JSON
        return json.loads(text) if text else None

    # Meta.Window as the tests see it: found by its title among the windows of one
    # process, with what mutter itself knows of it.
    WINDOWS = """global.display.list_all_windows().filter(w => w.get_pid() == {pid}).map(w => {{
        const frame = w.get_frame_rect(), client = w.frame_rect_to_client_rect(frame);
        const app = Shell.WindowTracker.get_default().get_window_app(w);
        const stack = global.display.sort_windows_by_stacking(global.display.list_all_windows());
        return {{title: w.get_title(), id: w.get_description(), x11: w.get_client_type() == Meta.WindowClientType.X11,
                 serverDecorated: w.decorated && !w.is_client_decorated(),
                 canMaximize: w.can_maximize(), canMinimize: w.can_minimize(),
                 frame: [frame.x, frame.y, frame.width, frame.height],
                 client: [client.x, client.y, client.width, client.height],
                 transientFor: w.get_transient_for() ? w.get_transient_for().get_title() : null,
                 monitor: w.get_monitor(), stacking: stack.indexOf(w), shown: !w.minimized && w.showing_on_its_workspace(),
                 app: app ? app.get_id() : null}};
    }})"""

    def windows(self, pid):
        return {w["title"]: w for w in self.eval(self.WINDOWS.format(pid=pid))}

    def monitors(self):
        """Each monitor's work area, the room a window is centred in."""
        return self.eval("Array.from({length: global.display.get_n_monitors()}, (_, i) => {"
                         " const r = global.workspace_manager.get_active_workspace().get_work_area_for_monitor(i);"
                         " return [r.x, r.y, r.width, r.height]; })")

    def act_on(self, pid, title, action):
        """Calls a Meta.Window method as the shell's own controls do: action is the
        call, such as 'delete(global.get_current_time())'."""
        self.eval(f"global.display.list_all_windows().find(w => w.get_pid() == {pid} && "
                  f"w.get_title() == {json.dumps(title)}).{action} && true")

    # Input as a person's hands give it, through the compositor's own virtual devices.
    def move(self, x, y):
        self.eval(f"global.vormatPointer.notify_absolute_motion(imports.gi.Clutter.CURRENT_TIME, {x}, {y}) || true")

    def button(self, state):
        self.eval("global.vormatPointer.notify_button(imports.gi.Clutter.CURRENT_TIME,"
                  f" imports.gi.Clutter.BUTTON_PRIMARY, imports.gi.Clutter.ButtonState.{state}) || true")

    def click(self, x, y):
        """Moves there, and presses and releases at a person's pace."""
        self.move(x, y)
        time.sleep(0.05)
        self.button("PRESSED")
        time.sleep(0.08)
        self.button("RELEASED")

    def key(self, name):
        """One key pressed and released, by its name in Clutter (Right, Return)."""
        for state in ("PRESSED", "RELEASED"):
            self.eval(f"global.vormatKeyboard.notify_keyval(imports.gi.Clutter.CURRENT_TIME,"
                      f" imports.gi.Clutter.KEY_{name}, imports.gi.Clutter.KeyState.{state}) || true")
            time.sleep(0.05)


class KWinX11:
    """KWin as Plasma's X11 session runs it, on an Xvfb display of its own."""

    def __init__(self, session, size="1280x800"):
        self.session = session
        self.display = Display(session.workdir, size, env=session.env)
        self.env = dict(self.display.env, XDG_SESSION_TYPE="x11", XDG_CURRENT_DESKTOP="KDE",
                        KDE_FULL_SESSION="true", KDE_SESSION_VERSION="5")
        self.process = session.start(["kwin_x11"], "kwin", env=self.env)
        wait_for("KWin to manage the screen", self._ready, START_TIMEOUT, interval=0.2)

    def _ready(self):
        if self.process.poll() is not None:
            raise Failure(f"kwin_x11 ended with status {self.process.returncode}:\n"
                          + self.session.log("kwin")[-3000:])
        check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                               capture_output=True, text=True, timeout=20).stdout
        return "window id" in check and kwin_answers(self.session.env)

    def close(self):
        self.display.close()


class KWinWayland:
    """KWin as Plasma's Wayland session runs it, on virtual outputs side by side, with
    XWayland, and a mouse plugged in (input). Debian installs kwin_wayland with a file
    capability (to raise its own scheduling priority and limits), which a machine
    whose capability bounding set lacks it refuses to execute at all; there it runs as
    a plain copy, as it does for a user whose kernel grants no capabilities, and
    otherwise alike."""

    def __init__(self, session, size="1280x800", outputs=1):
        self.session = session
        self.input = None
        program = shutil.which("kwin_wayland")
        try:
            refused = subprocess.run([program, "--version"], env=session.env, capture_output=True,
                                     timeout=20).returncode != 0
        except PermissionError:
            refused = True
        if refused:
            copy = os.path.join(session.workdir, "bin", "kwin_wayland")
            os.makedirs(os.path.dirname(copy), exist_ok=True)
            shutil.copy(program, copy)  # the copy carries no capability
            program = copy
        FakeInput.allow(session)
        width, height = size.split("x")
        self.env = dict(session.env, XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="KDE",
                        KDE_FULL_SESSION="true", KDE_SESSION_VERSION="5")
        self.process = session.start([program, "--virtual", "--width", width, "--height", height,
                                      "--output-count", str(outputs), "--xwayland", "--socket", "wayland-vormat"],
                                     "kwin", env=self.env)
        wait_for("KWin to start", self._ready, START_TIMEOUT, interval=0.2)
        self.env["WAYLAND_DISPLAY"] = "wayland-vormat"
        # KWin hands its XWayland display to what it starts; the tests find it on the
        # XWayland it started.
        self.env["DISPLAY"] = wait_for("KWin's XWayland", lambda: _xwayland_display_of(self.process.pid), 20)
        self.input = FakeInput(os.path.join(session.runtime, "wayland-vormat"))

    def _ready(self):
        if self.process.poll() is not None:
            raise Failure(f"kwin_wayland ended with status {self.process.returncode}:\n"
                          + self.session.log("kwin")[-3000:])
        return os.path.exists(os.path.join(self.session.runtime, "wayland-vormat")) and kwin_answers(self.session.env)

    def close(self):
        if self.input is not None:
            self.input.close()


class FakeInput:
    """A mouse and a keyboard for KWin's Wayland session: KWin's fake input
    (org_kde_kwin_fake_input), the way Plasma's remote-input tools move its pointer
    and type, spoken here on the Wayland socket itself. KWin offers that interface
    only to a program whose desktop entry asks for it, as an installed remote-input
    tool's entry does. The headless KWin's seat has a pointer only while such a
    device is connected, so this one stays connected for the session, as a mouse
    stays plugged in: a device per action takes the pointer away from the game
    between the actions."""

    INTERFACE = "org_kde_kwin_fake_input"
    BUTTON_LEFT = 0x110  # BTN_LEFT, as the kernel numbers it
    KEYS = {"Alt": 56, "Return": 28, "Right": 106}  # KEY_LEFTALT, KEY_ENTER, KEY_RIGHT
    TIMEOUT = 20  # KWin's answer on a loaded machine

    @staticmethod
    def allow(session):
        """The desktop entry that lets this program, the Python running the tests, use
        KWin's fake input: in the session's own data folder, read by KWin as it is."""
        applications = os.path.join(session.env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, "vormat-tests-input.desktop"), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Vormat's tests\nNoDisplay=true\n"
                        f"Exec={os.path.realpath(sys.executable)}\n"
                        f"X-KDE-Wayland-Interfaces={FakeInput.INTERFACE}\n")

    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.settimeout(self.TIMEOUT)
        self.socket.connect(path)
        self.last_id, self.unread = 1, b""  # wl_display is object 1
        registry = self._new_id()
        self._send(1, 1, ("u", registry))  # wl_display.get_registry
        offered = {}
        for sender, opcode, body in self._roundtrip():
            if sender == registry and opcode == 0:  # wl_registry.global(name, interface, version)
                interface, after = _wayland_string(body, 4)
                offered[interface] = struct.unpack_from("=I", body)[0], struct.unpack_from("=I", body, after)[0]
        expect(self.INTERFACE in offered, f"KWin does not offer its fake input ({self.INTERFACE}) to the tests")
        name, version = offered[self.INTERFACE]
        expect(version >= 4, f"KWin's fake input is version {version}, without absolute motion or keys")
        self.device = self._new_id()
        self._send(registry, 0, ("u", name), ("s", self.INTERFACE), ("u", 4), ("u", self.device))  # bind
        self._send(self.device, 0, ("s", "Vormat's tests"), ("s", "to play the game as a player does"))
        self._roundtrip()

    def _new_id(self):
        self.last_id += 1
        return self.last_id

    def _send(self, target, opcode, *args):
        body = b""
        for kind, value in args:
            if kind == "s":
                text = value.encode() + b"\0"
                body += struct.pack("=I", len(text)) + text + b"\0" * (-len(text) % 4)
            else:  # "u" a number, "f" Wayland's fixed point, 24.8
                body += struct.pack("=i", round(value * 256)) if kind == "f" else struct.pack("=I", value)
        self.socket.sendall(struct.pack("=II", target, (8 + len(body)) << 16 | opcode) + body)

    def _roundtrip(self):
        """The events KWin sent until it answered a sync, once it has handled every
        request before it."""
        done = self._new_id()
        self._send(1, 0, ("u", done))  # wl_display.sync
        events = []
        while True:
            while len(self.unread) >= 8:
                sender, word = struct.unpack_from("=II", self.unread)
                if len(self.unread) < word >> 16:
                    break
                body, self.unread = self.unread[8:word >> 16], self.unread[word >> 16:]
                if sender == 1 and word & 0xFFFF == 0:  # wl_display.error(object, code, message)
                    raise Failure("KWin refused the fake input: " + _wayland_string(body, 8)[0])
                if sender == done:
                    return events
                events.append((sender, word & 0xFFFF, body))
            try:
                chunk = self.socket.recv(65536)
            except socket.timeout:
                raise Failure(f"KWin did not answer the fake input within {self.TIMEOUT} s") from None
            if not chunk:
                raise Failure("KWin closed the fake input's connection")
            self.unread += chunk

    def move(self, x, y):
        self._send(self.device, 9, ("f", x), ("f", y))  # pointer_motion_absolute
        self._roundtrip()

    def button(self, pressed):
        self._send(self.device, 2, ("u", self.BUTTON_LEFT), ("u", 1 if pressed else 0))
        self._roundtrip()

    def click(self, x, y):
        """Moves there, and presses and releases at a person's pace."""
        self.move(x, y)
        time.sleep(0.05)
        self.button(True)
        time.sleep(0.08)
        self.button(False)

    def key(self, name):
        """One key pressed and released, by its name in KEYS."""
        for state in (1, 0):
            self._send(self.device, 10, ("u", self.KEYS[name]), ("u", state))  # keyboard_key
            self._roundtrip()
            time.sleep(0.05)

    def close(self):
        self.socket.close()


def _wayland_string(body, at):
    """A string of a Wayland message at offset at, and the offset after it."""
    length = struct.unpack_from("=I", body, at)[0]
    return body[at + 4:at + 4 + length - 1].decode(errors="replace"), at + 4 + length + -length % 4


def _xwayland_display_of(parent):
    for status in glob.glob("/proc/[0-9]*/status"):
        try:
            with open(status) as info:
                fields = dict(line.split(":\t", 1) for line in info if ":\t" in line)
            if fields.get("Name", "").strip() != "Xwayland" or int(fields["PPid"]) != parent:
                continue
            with open(status.replace("status", "cmdline"), "rb") as line:
                args = line.read().decode().split("\0")
        except (OSError, ValueError, KeyError):
            continue
        return next((arg for arg in args if re.fullmatch(r":\d+", arg)), None)
    return None


def kwin_answers(env):
    return subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/KWin",
                           "org.freedesktop.DBus.Peer.Ping"], env=env, capture_output=True,
                          timeout=20).returncode == 0


def kwin_script(session, log_name, source):
    """Runs a KWin script and returns the values it gave report(value), which reaches
    the compositor's log as a line of JSON."""
    path = os.path.join(session.workdir, "query.js")
    marker = f"vormat-{time.monotonic_ns()}"
    with open(path, "w") as out:
        out.write(f'function report(value) {{ print("{marker} " + JSON.stringify(value)); }}\n' + source)
    reply = run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
                 "org.kde.kwin.Scripting.loadScript", "string:" + path, "string:" + marker], env=session.env)
    number = re.search(r"int32 (-?\d+)", reply)
    expect(number is not None and int(number[1]) >= 0, f"KWin did not load the script: {reply}")
    # Loaded scripts run once KWin is told to start them.
    run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
         "org.kde.kwin.Scripting.start"], env=session.env)

    def printed():
        lines = [line.split(marker + " ", 1)[1] for line in session.log(log_name).splitlines() if marker + " " in line]
        return lines or None
    # Left loaded, its work done: KWin 5.27 crashes when one is unloaded.
    lines = wait_for("the KWin script's answer", printed, 20)
    return [json.loads(line) for line in lines]


def installed(*programs):
    return all(shutil.which(program) for program in programs)
