"""The display itself: the Xvfb server, an optional window manager, the windows of
a process, and pointer, keys and text on the screen."""

import os
import re
import select
import subprocess
import time

from .shot import Shot
from .steps import Failure, run, stop, wait_for


class Window:
    def __init__(self, wid, name, x, y, width, height, override):
        self.id, self.name = wid, name
        self.x, self.y, self.width, self.height = x, y, width, height
        self.override = override  # a popup, such as an open menu

    def __repr__(self):
        return f"<window {self.id} {self.name!r} {self.width}x{self.height}+{self.x}+{self.y}>"


class Display:
    """Xvfb on the first free display number, which the server itself picks."""

    def __init__(self, workdir, size="640x480", env=None):
        """env is what the tools run on the display start from; os.environ if not given."""
        self.workdir = workdir
        self.last_shot = None
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        # The server writes the number and then a newline; closing our end before the
        # newline has arrived would make the second write, and so the server, fail.
        reported = b""
        deadline = time.monotonic() + 20
        try:
            while not reported.endswith(b"\n") and time.monotonic() < deadline:
                ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
                chunk = os.read(read_end, 32) if ready else b""
                if not chunk:
                    break
                reported += chunk
        finally:
            os.close(read_end)
        number = reported.decode().strip()
        if not number.isdigit():
            self.close()
            raise Failure("Xvfb did not report a display number")
        self.name = ":" + number
        self.env = dict(os.environ if env is None else env, DISPLAY=self.name)

    def player_env(self):
        """The program as a player's session starts it on this display: the real X window
        at one scale, and sound as a machine without a sound card or server has it, so
        the game finds no device and plays silently. No session bus: D-Bus would
        otherwise try to start one through X and, failing, leak under LeakSanitizer."""
        runtime = os.path.join(self.workdir, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = dict(self.env, QT_QPA_PLATFORM="xcb", DBUS_SESSION_BUS_ADDRESS="disabled:", XDG_RUNTIME_DIR=runtime)
        # Settings a developer's session may carry and a player's does not: the program
        # runs with nothing forced.
        for name in ("SDL_AUDIODRIVER", "PULSE_SERVER", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                     "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE"):
            env.pop(name, None)
        return env

    def start_window_manager(self):
        """openbox, a standard window manager, running once it has claimed the screen."""
        home = os.path.join(self.workdir, "openbox-home-" + self.name.lstrip(":"))
        os.makedirs(home, exist_ok=True)
        self.window_manager = subprocess.Popen(
            ["openbox", "--sm-disable"], env=dict(self.env, HOME=home, XDG_CONFIG_HOME=home,
                                                  XDG_CACHE_HOME=home, XDG_DATA_HOME=home),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("openbox to manage the screen", lambda: "window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
            text=True, timeout=20).stdout, 20)

    def close(self):
        manager = getattr(self, "window_manager", None)
        if manager is not None:
            stop(manager)
        stop(self.server)

    def tool(self, *args, timeout=20):
        return run(list(args), env=self.env, timeout=timeout)

    def shot(self):
        self.last_shot = Shot.take(self.env)
        return self.last_shot

    def windows(self, pid):
        """The mapped windows of one process."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                               env=self.env, capture_output=True, text=True, timeout=20)
        windows = []
        for wid in found.stdout.split():
            try:
                info = self.tool("xwininfo", "-id", wid)
                name = self.tool("xdotool", "getwindowname", wid).rstrip("\n")
            except Failure:
                continue  # gone in the meantime
            field = dict(re.findall(r"^\s*([A-Za-z -]+):\s+(\S+)", info, re.MULTILINE))
            if field.get("Map State") != "IsViewable":
                continue
            windows.append(Window(int(wid), name,
                                  int(field["Absolute upper-left X"]),
                                  int(field["Absolute upper-left Y"]),
                                  int(field["Width"]), int(field["Height"]),
                                  field.get("Override Redirect State") == "yes"))
        return windows

    def property(self, window, name):
        """The value part of one property of a window as xprop prints it, or None."""
        line = self.tool("xprop", "-id", str(window.id), name).strip()
        return line.split(" = ", 1)[1] if " = " in line else None

    def frame(self, window):
        """The frame around a window, from the extents its window manager reports, or None."""
        extents = self.property(window, "_NET_FRAME_EXTENTS")
        if extents is None:
            return None
        left, right, top, bottom = (int(v) for v in extents.split(","))
        return (window.x - left, window.y - top,
                window.width + left + right, window.height + top + bottom)

    def click(self, x, y):
        self.tool("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")
        # Out of the way, so that no hover effect lingers over what is read next.
        self.tool("xdotool", "mousemove", "--sync", "0", "0")

    def key(self, window, key):
        self.tool("xdotool", "windowfocus", "--sync", str(window.id))
        self.tool("xdotool", "key", key)

    def read_text(self, window, scale=3):
        """The lines tesseract reads in a window, enlarged and in greys."""
        shot = self.shot()
        rgb = shot.region(window.x, window.y, window.width, window.height)
        grey = bytes((rgb[i] * 299 + rgb[i + 1] * 587 + rgb[i + 2] * 114) // 1000
                     for i in range(0, len(rgb), 3))
        rows = []
        for y in range(window.height):
            row = bytes(v for v in grey[y * window.width:][:window.width] for _ in range(scale))
            rows.extend([row] * scale)
        path = os.path.join(self.workdir, "text.pgm")
        with open(path, "wb") as out:
            out.write(b"P5 %d %d 255\n" % (window.width * scale, window.height * scale))
            out.write(b"".join(rows))
        text = run(["tesseract", path, "stdout", "--psm", "6"], timeout=60)
        return [line.strip() for line in text.splitlines() if line.strip()]
