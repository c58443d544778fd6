"""A private X display for one test: an Xvfb server on a free display number,
real pointer and key events through xdotool (XTEST), screenshots through
ImageMagick's import, windows found through xdotool and xwininfo, and text read
off the screen by tesseract. Every wait is bounded."""

import os
import re
import select
import struct
import subprocess
import time
import zlib


class TestFailure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise TestFailure(message)


def run(args, env=None, timeout=20):
    """Runs a tool to its end and returns what it printed; fails on a non-zero status."""
    try:
        done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise TestFailure(f"{args[0]} did not finish within {timeout} s") from None
    if done.returncode != 0:
        raise TestFailure(f"{' '.join(args)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def wait_for(what, probe, timeout, interval=0.05):
    """Calls probe until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise TestFailure(f"gave up after {timeout} s waiting for {what}")
        time.sleep(interval)


class Shot:
    """A screenshot of the whole screen as packed RGB rows."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.data[at:at + 3])

    def region(self, x, y, width, height):
        return b"".join(self.data[((y + row) * self.width + x) * 3:][:width * 3]
                        for row in range(height))

    def green(self, x, y, width, height):
        return self.region(x, y, width, height)[1::3]

    def save_png(self, path):
        rows = b"".join(b"\0" + self.data[y * self.width * 3:][:self.width * 3]
                        for y in range(self.height))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body)))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                      + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class Window:
    def __init__(self, wid, name, x, y, width, height, override):
        self.id, self.name = wid, name
        self.x, self.y, self.width, self.height = x, y, width, height
        self.override = override  # a popup, such as an open menu

    def __repr__(self):
        return f"<window {self.id} {self.name!r} {self.width}x{self.height}+{self.x}+{self.y}>"


class Display:
    """Xvfb on the first free display number, which the server itself picks."""

    def __init__(self, workdir, size="640x480"):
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
            raise TestFailure("Xvfb did not report a display number")
        self.env = dict(os.environ, DISPLAY=":" + number)

    def start_window_manager(self):
        """openbox, a standard window manager, running once it has claimed the screen."""
        home = os.path.join(self.workdir, "openbox-home-" + self.env["DISPLAY"].lstrip(":"))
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
        if manager is not None and manager.poll() is None:
            manager.terminate()
            try:
                manager.wait(timeout=5)
            except subprocess.TimeoutExpired:
                manager.kill()
                manager.wait(timeout=5)
        if self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait(timeout=5)

    def tool(self, *args, timeout=20):
        return run(list(args), env=self.env, timeout=timeout)

    def shot(self):
        done = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"],
                              env=self.env, capture_output=True, timeout=20)
        expect(done.returncode == 0, f"import failed: {done.stderr.decode().strip()}")
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", done.stdout)
        expect(match is not None, "import did not give an 8-bit PPM")
        width, height = int(match[1]), int(match[2])
        self.last_shot = Shot(width, height, done.stdout[match.end():][:width * height * 3])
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
            except TestFailure:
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
