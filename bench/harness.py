"""The bench's rig: a scratch folder and a clean environment, the services the
programs run against (an X display, a PulseAudio daemon), and single runs of the
game or the floor with the start-up probe preloaded."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from xdisplay import Display, Failure, stop, wait_for

# The bench's waits poll often, so that the next step follows closely on what they wait for.
POLL = 0.005


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


def median(values):
    return statistics.median(values) if values else float("nan")


class Bench:
    def __init__(self, args):
        self.args = args
        self.bin = os.path.join(os.path.abspath(args.build_dir), "bin")
        self.tmp = tempfile.mkdtemp(prefix="vormat-bench-")
        self.children = []
        self.display = None
        self.pulse = None
        self.pulse_note = ""
        self.count = 0
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS="disabled:", SDL_AUDIODRIVER="dummy",
                        XDG_RUNTIME_DIR=runtime)
        for name in ("LD_PRELOAD", "QT_QPA_PLATFORM", "BENCH_EXIT_AT_FRAME", "BENCH_STOP_AT_FRAME"):
            self.env.pop(name, None)

    def tool(self, name):
        return os.path.join(self.bin, name)

    # --- services -------------------------------------------------------------

    def start_xvfb(self):
        if not shutil.which("Xvfb"):
            log("no Xvfb: the X figures are skipped")
            return
        self.display = Display(self.tmp, "1024x768", self.env)

    def start_pulse(self):
        """A PulseAudio daemon of our own with a null sink; skipped if it does not run."""
        if self.args.no_pulse or not shutil.which("pulseaudio"):
            self.pulse_note = "not run: " + ("--no-pulse" if self.args.no_pulse else "no pulseaudio")
            return
        home = os.path.join(self.tmp, "pulse")
        os.makedirs(os.path.join(home, "runtime"), mode=0o700)
        socket = os.path.join(home, "native")
        env = dict(self.env, HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "runtime"),
                   XDG_CONFIG_HOME=home)
        daemon = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1", "-n",
             "--load=module-null-sink sink_name=bench",
             f"--load=module-native-protocol-unix auth-anonymous=1 socket={socket}"],
            env=env, stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.tmp, "pulse.log"), "w"))
        self.children.append(daemon)
        try:
            wait_for("the PulseAudio socket", lambda: os.path.exists(socket) or daemon.poll() is not None,
                     10, POLL)
        except Failure:
            pass
        if daemon.poll() is not None or not os.path.exists(socket):
            self.pulse_note = "not run: the daemon did not start (see pulse.log)"
            return
        self.pulse = {"PULSE_SERVER": "unix:" + socket}
        self.pulse_note = "PulseAudio 16 daemon (as root, -n), null sink, anonymous unix socket"

    def drivers(self):
        yield "dummy", {"SDL_AUDIODRIVER": "dummy"}
        if self.pulse:
            yield "pulse", dict(self.pulse, SDL_AUDIODRIVER="pulseaudio")

    def platforms(self):
        return (["xcb"] if self.display else []) + ["offscreen"]

    def can_act(self):
        """Whether clicks and close requests can be sent: a display, and xact built for it."""
        return self.display is not None and os.path.exists(self.tool("xact"))

    def close(self):
        # The programs and the sound server before the display they may still talk to.
        for child in reversed(self.children):
            stop(child)
        if self.display:
            self.display.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # --- one run of a program -------------------------------------------------

    def launch(self, program, qpa, extra=None, exit_at_frame=False, stop_at_frame=False):
        self.count += 1
        report = os.path.join(self.tmp, f"frames-{self.count}")
        env = dict(self.env, QT_QPA_PLATFORM=qpa, BENCH_REPORT=report,
                   LD_PRELOAD=self.tool("firstframe.so"), **(extra or {}))
        if qpa == "xcb":
            env["DISPLAY"] = self.display.name
        if exit_at_frame:
            env["BENCH_EXIT_AT_FRAME"] = "1"
        if stop_at_frame:
            env["BENCH_STOP_AT_FRAME"] = "1"
        errors = open(os.path.join(self.tmp, f"stderr-{self.count}"), "w")
        process = subprocess.Popen([self.tool("execstamp"), self.tool(program)], cwd=self.bin, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors)
        errors.close()
        self.children.append(process)
        process.report = report
        return process

    @staticmethod
    def frames(process):
        try:
            with open(process.report) as lines:
                return [line.split() for line in lines if line.startswith("frame")]
        except FileNotFoundError:
            return []

    @staticmethod
    def exit_time(process):
        """When the process had finished its exit() clean-up, or None."""
        try:
            with open(process.report) as lines:
                return next((int(line.split()[1]) for line in lines if line.startswith("exit")), None)
        except FileNotFoundError:
            return []

    def first_frame(self, process, timeout=20):
        def seen():
            found = self.frames(process)
            if not found and process.poll() is not None:
                raise Failure(f"{process.args[1]} ended ({process.returncode}) before its first frame")
            return found
        _, exec_ns, frame_ns, window, x, y, width, height, peak = wait_for(
            "the first frame", seen, timeout, POLL)[0]
        return {"ms": (int(frame_ns) - int(exec_ns)) / 1e6, "window": window, "peak_kb": int(peak),
                "rect": tuple(map(int, (x, y, width, height)))}

    def finish_at_frame(self, program, qpa):
        """Exec to first frame in ms, of a run that ends itself at that frame."""
        process = self.launch(program, qpa, exit_at_frame=True)
        process.wait(timeout=30)
        self.children.remove(process)
        if not self.frames(process):
            raise Failure(f"{program} ({qpa}) ended without a frame")
        _, exec_ns, frame_ns, *_ = self.frames(process)[0]
        return (int(frame_ns) - int(exec_ns)) / 1e6

    def finish(self, process):
        if process.poll() is None:
            process.terminate()
        process.wait(timeout=10)
        self.children.remove(process)

    def xact(self, process, window, steps, must=True):
        """Runs the steps; with must=False, what was seen before a step failed is returned too."""
        done = subprocess.run([self.tool("xact"), str(process.pid), window, *steps],
                              env=self.display.env, capture_output=True, text=True, timeout=60)
        if done.returncode != 0 and must:
            raise Failure(f"xact {' '.join(steps)}: {done.stderr.strip()}")
        return [line.split() for line in done.stdout.splitlines()]
