#!/usr/bin/env python3
"""Measures the game against the floor program (a bare Qt window of the same
size with the same menus), side by side and alternating, and prints a table.

    bench/run.py [--build-dir DIR] [--runs N] [--results FILE]

It builds the tree (Release) in DIR, default build/bench, then measures:
  start-up  exec to the first painted frame, under Xvfb (xcb) and offscreen;
  memory    peak resident set after start-up, after 1,000 clicks of play, and
            its growth from 1,000 to 10,000 clicks;
  idle      10 s with a game in progress: CPU time, context switches of all
            threads, wake-ups of the audio thread;
  quit      from "Lopeta" and from a close request to the window being unmapped
            and the process gone, silent and while the start cue sounds,
            with SDL's dummy driver and a PulseAudio null sink;
  cues      opening each of the four wave files.
The first painted frame is seen by bench/probes/firstframe.cpp, preloaded into
both programs; clicks and close requests go through the X server (xact).
Needs Xvfb, ImageMagick's import (for the frame check) and, for the PulseAudio
figures, pulseaudio; what is missing is skipped and said so.
"""

import argparse
import datetime
import json
import os
import platform
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CUES = ["alku.wav", "vink.wav", "voiei.wav", "jiihaa.wav"]
MENU_BAR = ("25", "8")  # a point on "Tiedosto", in window coordinates
NEW_GAME = ["click", *MENU_BAR, "popup", "item", "0", "2", "away"]
QUIT_STEPS = {"Lopeta": ["click", *MENU_BAR, "popup", "item", "1", "2", "gone"],
              "close button": ["close", "gone"]}


METHOD = """
How each figure is taken:
- Start-up: `execstamp` reads CLOCK_MONOTONIC and execs the program; `firstframe.so`, preloaded,
  wraps `QBackingStore::flush` and reads the clock when the window's first painted frame has been
  handed to the platform plugin. The frame check stops each program at that moment and screenshots
  Xvfb: the window is already on the screen. One warm-up run of each is not counted.
- Memory: VmHWM of the real programs one second after their first frame; in play, `bench_memory`
  drives the game in-process (offscreen) with clicks delivered to the window at random points of
  the board, a new game whenever the board is gone or empty, and compares with the floor window
  shown by the same program. Heap in use is glibc's `mallinfo2`.
- Idle: under Xvfb, a new game from the menu by pointer clicks, then a wait (`--settle`) for the
  start cue to end and its output to close; then CPU time (per-thread schedstat) and voluntary +
  involuntary context switches of all threads over the idle time. Audio thread wake-ups are those
  of SDL's audio threads (named SDLAudio*).
  The window starts once SDL's audio threads have ended (a PulseAudio drain takes seconds).
- Quit: under Xvfb (no window manager), a pointer click on "Lopeta" in the open menu, or the close
  request a window manager sends for the close button (WM_DELETE_WINDOW); `xact` timestamps the
  event it sends, the window's unmapping and the process's end (pidfd); `firstframe.so`, finalised
  last, stamps the end of `exit()`, after which only the kernel's teardown is left. "Sounding":
  0.2 s after a new game, while its one-second start cue plays; "silent": after `--settle` and
  once the audio threads have ended.
- Cues: `bench_cues` times `MediaPlayer::open` (read, decode, convert to 48 kHz mono) per file.
"""


class BenchError(Exception):
    pass


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


def median(values):
    return statistics.median(values) if values else float("nan")


def wait_until(what, probe, timeout, interval=0.005):
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise BenchError(f"gave up waiting for {what}")
        time.sleep(interval)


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
        read_end, write_end = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                   "-nolisten", "tcp", "-noreset"], pass_fds=[write_end],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.children.append(server)
        os.close(write_end)
        reported = b""
        deadline = time.monotonic() + 20
        while not reported.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
            chunk = os.read(read_end, 32) if ready else b""
            if not chunk:
                break
            reported += chunk
        os.close(read_end)
        if not reported.strip().isdigit():
            raise BenchError("Xvfb did not report a display number")
        self.display = ":" + reported.decode().strip()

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
            wait_until("the PulseAudio socket", lambda: os.path.exists(socket) or daemon.poll() is not None, 10)
        except BenchError:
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

    def close(self):
        for child in reversed(self.children):
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # --- one run of a program -------------------------------------------------

    def launch(self, program, qpa, extra=None, exit_at_frame=False, stop_at_frame=False):
        self.count += 1
        report = os.path.join(self.tmp, f"frames-{self.count}")
        env = dict(self.env, QT_QPA_PLATFORM=qpa, BENCH_REPORT=report,
                   LD_PRELOAD=self.tool("firstframe.so"), **(extra or {}))
        if qpa == "xcb":
            env["DISPLAY"] = self.display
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
                raise BenchError(f"{process.args[1]} ended ({process.returncode}) before its first frame")
            return found
        _, exec_ns, frame_ns, window, x, y, width, height, peak = wait_until("the first frame", seen, timeout)[0]
        return {"ms": (int(frame_ns) - int(exec_ns)) / 1e6, "window": window, "peak_kb": int(peak),
                "rect": tuple(map(int, (x, y, width, height)))}

    def finish(self, process):
        if process.poll() is None:
            process.terminate()
        process.wait(timeout=10)
        self.children.remove(process)

    def xact(self, process, window, steps, must=True):
        """Runs the steps; with must=False, what was seen before a step failed is returned too."""
        done = subprocess.run([self.tool("xact"), str(process.pid), window, *steps],
                              env=dict(self.env, DISPLAY=self.display), capture_output=True, text=True,
                              timeout=60)
        if done.returncode != 0 and must:
            raise BenchError(f"xact {' '.join(steps)}: {done.stderr.strip()}")
        return [line.split() for line in done.stdout.splitlines()]

    # --- the measurements -----------------------------------------------------

    def platforms(self):
        return (["xcb"] if self.display else []) + ["offscreen"]

    def startup(self):
        results = {}
        for qpa in self.platforms():
            for program in ("vormat", "floor"):  # warm the caches; not counted
                self.finish_at_frame(program, qpa)
            times = {"vormat": [], "floor": []}
            for run in range(self.args.runs):
                order = ("vormat", "floor") if run % 2 == 0 else ("floor", "vormat")
                for program in order:
                    times[program].append(self.finish_at_frame(program, qpa))
            results[qpa] = times
            log(f"start-up {qpa}: game {median(times['vormat']):.1f} ms, floor {median(times['floor']):.1f} ms")
        return results

    def finish_at_frame(self, program, qpa):
        process = self.launch(program, qpa, exit_at_frame=True)
        process.wait(timeout=30)
        self.children.remove(process)
        if not self.frames(process):
            raise BenchError(f"{program} ({qpa}) ended without a frame")
        _, exec_ns, frame_ns, *_ = self.frames(process)[0]
        return (int(frame_ns) - int(exec_ns)) / 1e6

    def frame_check(self):
        """Stops each program just after its first frame and looks at the screen, so that
        the frame the start-up time ends at is known to be a painted one."""
        if not self.display or not shutil.which("import"):
            return {}
        checks = {}
        for program in ("vormat", "floor"):
            process = self.launch(program, "xcb", stop_at_frame=True)
            frame = self.first_frame(process)
            wait_until("the stop", lambda: "T" in open(f"/proc/{process.pid}/stat").read().rsplit(")", 1)[1][:3], 5)
            shot = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"],
                                  env=dict(self.env, DISPLAY=self.display), capture_output=True, timeout=20)
            os.kill(process.pid, signal.SIGCONT)
            self.finish(process)
            header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", shot.stdout)
            if shot.returncode != 0 or not header:
                continue
            width, data = int(header[1]), shot.stdout[header.end():]
            x, y, w, h = frame["rect"]
            painted = sum(1 for row in range(y, y + h) for column in range(x, x + w)
                          if data[(row * width + column) * 3:][:3] != b"\0\0\0")
            checks[program] = painted / (w * h)
        log("frame check:", ", ".join(f"{p} {100 * v:.0f} % painted" for p, v in checks.items()))
        return checks

    def status_kb(self, pid):
        fields = {}
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                name, _, value = line.partition(":")
                if name in ("VmHWM", "VmRSS"):
                    fields[name] = int(value.split()[0])
        return fields

    def memory(self):
        results = {"startup": {}}
        for qpa in self.platforms():
            peaks = {"vormat": [], "floor": []}
            for run in range(self.args.runs):
                order = ("vormat", "floor") if run % 2 == 0 else ("floor", "vormat")
                for program in order:
                    process = self.launch(program, qpa)
                    self.first_frame(process)
                    time.sleep(1.0)  # the start cue plays and its output opens
                    peaks[program].append(self.status_kb(process.pid)["VmHWM"])
                    self.finish(process)
            results["startup"][qpa] = peaks
            log(f"memory {qpa}: game {median(peaks['vormat'])} kB, floor {median(peaks['floor'])} kB")

        play = {"startup": [], "1000": [], "10000": [], "rss1000": [], "rss10000": [],
                "heap1000": [], "heap10000": [], "taken": [], "games": []}
        floor = []
        env = dict(self.env, QT_QPA_PLATFORM="offscreen")
        for run in range(self.args.runs):
            for program in (("game", "floor") if run % 2 == 0 else ("floor", "game")):
                out = subprocess.run([self.tool("bench_memory"), program, "1000", "10000"], cwd=self.bin,
                                     env=env, capture_output=True, text=True, timeout=300)
                if out.returncode != 0:
                    raise BenchError(f"bench_memory {program}: {out.stderr.strip()}")
                # "startup ..." and "clicks N ...", by their first two words
                lines = {" ".join(line.split()[:2]) if line.startswith("clicks") else line.split()[0]: line.split()
                         for line in out.stdout.splitlines()}
                start = lines["startup"]
                if program == "floor":
                    floor.append(int(start[1]))
                    continue
                play["startup"].append(int(start[1]))
                for n in ("1000", "10000"):
                    row = lines["clicks " + n]
                    play[n].append(int(row[2]))
                    play["rss" + n].append(int(row[3]))
                    play["heap" + n].append(int(row[4]))
                play["taken"].append(int(lines["clicks 10000"][6]))
                play["games"].append(int(lines["clicks 10000"][7]))
        results["play"] = play
        results["play_floor"] = floor
        log(f"memory in play: start-up {median(play['startup'])} kB, 1,000 clicks {median(play['1000'])} kB, "
            f"10,000 clicks {median(play['10000'])} kB; floor {median(floor)} kB")
        return results

    @staticmethod
    def sample(pid):
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        ticks = int(fields[11]) + int(fields[12])  # utime, stime
        threads = {}
        for tid in os.listdir(f"/proc/{pid}/task"):
            try:
                base = f"/proc/{pid}/task/{tid}"
                with open(base + "/comm") as comm, open(base + "/status") as status, \
                        open(base + "/schedstat") as schedstat:
                    name = comm.read().strip()
                    switches = sum(int(line.split()[1]) for line in status
                                   if line.startswith(("voluntary_ctxt", "nonvoluntary_ctxt")))
                    cpu_ns = int(schedstat.read().split()[0])
                threads[tid] = (name, switches, cpu_ns)
            except FileNotFoundError:
                pass  # ended in the meantime
        return time.monotonic(), ticks, threads

    @staticmethod
    def idle_cost(before, after):
        t0, ticks0, threads0 = before
        t1, ticks1, threads1 = after
        switches = cpu_ns = audio = 0
        for tid, (name, count, ns) in threads1.items():
            _, count0, ns0 = threads0.get(tid, (name, 0, 0))  # a new thread counts from nothing
            switches += count - count0
            cpu_ns += ns - ns0
            if name.startswith("SDLAudio"):
                audio += count - count0
        ended = [threads0[tid][0] for tid in threads0 if tid not in threads1]
        return {"seconds": t1 - t0, "cpu_ms": (ticks1 - ticks0) * 1000 / os.sysconf("SC_CLK_TCK"),
                "cpu_ms_exact": cpu_ns / 1e6, "switches": switches, "audio": audio,
                "threads": sorted(name for name, *_ in threads1.values()), "ended": ended}

    def wait_for_audio_threads(self, pid, timeout=10.0):
        """Waits, within bounds, until SDL's audio threads and the game's device thread have
        ended, so that a device still closing (a drain can take seconds) does not fall into
        the idle time; returns the seconds waited, or None if they did not end."""
        start = time.monotonic()
        while time.monotonic() - start < timeout:
            names = [name for name, *_ in self.sample(pid)[2].values()]
            if not any(name.startswith(("SDLAudio", "audio ")) for name in names):
                return time.monotonic() - start
            time.sleep(0.05)
        return None

    def idle(self):
        if not self.display or not os.path.exists(self.tool("xact")):
            return {}
        cases = [("vormat", name, env) for name, env in self.drivers()] + [("floor", "-", {})]
        results = {f"{program} {driver}": [] for program, driver, _ in cases}
        for _ in range(self.args.runs):
            for program, driver, env in cases:
                process = self.launch(program, "xcb", env)
                window = self.first_frame(process)["window"]
                self.xact(process, window, NEW_GAME)
                time.sleep(self.args.settle)  # the start cue ends and its output closes
                waited = self.wait_for_audio_threads(process.pid)
                before = self.sample(process.pid)
                time.sleep(self.args.idle_seconds)
                results[f"{program} {driver}"].append(dict(self.idle_cost(before, self.sample(process.pid)),
                                                           waited=waited))
                self.xact(process, window, ["close", "gone"])
                self.finish(process)
        for case, runs in results.items():
            log(f"idle {case}: {median([r['cpu_ms_exact'] for r in runs]):.2f} ms CPU, "
                f"{median([r['switches'] for r in runs])} switches, {median([r['audio'] for r in runs])} audio")
        return results

    def quit(self):
        if not self.display or not os.path.exists(self.tool("xact")):
            return {}
        cases = [("floor", "-", {}, "-")]
        for driver, env in self.drivers():
            cases += [("vormat", driver, env, "silent"), ("vormat", driver, env, "sounding")]
        results = {}
        for _ in range(self.args.runs):
            for trigger, steps in QUIT_STEPS.items():
                for program, driver, env, state in cases:
                    process = self.launch(program, "xcb", env)
                    window = self.first_frame(process)["window"]
                    self.xact(process, window, NEW_GAME)
                    # Silent: the start cue has ended and its output closed. Sounding: the
                    # start cue of the new game plays (it lasts a second).
                    time.sleep(self.args.settle if state == "silent" else 0.2)
                    if state == "silent":
                        self.wait_for_audio_threads(process.pid)
                    events = {line[0]: int(line[1]) for line in self.xact(process, window, steps, must=False)}
                    sent = events["close"] if trigger == "close button" else events["click"]
                    self.finish(process)
                    # xact waits 10 s for each; what did not happen by then counts as that.
                    events["exit()"] = self.exit_time(process)
                    results.setdefault(f"{program}|{driver}|{trigger}|{state}", []).append(
                        {what: ((events.get(what) or sent + 10**10) - sent) / 1e6
                         for what in ("unmapped", "exit()", "exited")})
        for case, runs in results.items():
            log(f"quit {case}: unmapped {median([r['unmapped'] for r in runs]):.1f} ms, "
                f"gone {median([r['exited'] for r in runs]):.1f} ms (max {max(r['exited'] for r in runs):.1f})")
        return results

    def cues(self):
        out = subprocess.run([self.tool("bench_cues"), str(self.args.cue_iterations), *CUES], cwd=self.bin,
                             env=self.env, capture_output=True, text=True, timeout=600)
        if out.returncode != 0:
            raise BenchError(f"bench_cues: {out.stderr.strip()}")
        results = {}
        for line in out.stdout.splitlines():
            _, name, med, least, frames = line.split()
            results[name] = {"median_ms": float(med) / 1000, "min_ms": float(least) / 1000, "frames": int(frames)}
        log("cues:", ", ".join(f"{n} {r['median_ms']:.3f} ms" for n, r in results.items()))
        return results


# --- the table ------------------------------------------------------------------

def machine():
    model = "?"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    try:
        debian = open("/etc/debian_version").read().strip()
    except OSError:
        debian = "?"
    load = open("/proc/loadavg").read().split()[0]
    return (f"{os.cpu_count()} × {model} (nproc {len(os.sched_getaffinity(0))}), Debian {debian}, "
            f"Linux {platform.release()}, {datetime.date.today().isoformat()}, load average {load} at the end")


def verdict(ok):
    return "met" if ok else "**not met**"


def table(r, args, pulse_note):
    out = [f"Machine: {machine()}. Medians of {args.runs} runs each, game and floor alternating.", ""]

    out += ["| Start-up: exec → first painted frame | game | floor | ratio | goal: ≤ 1.05 × floor |",
            "|---|---:|---:|---:|---|"]
    for qpa, times in r["startup"].items():
        game, floor = median(times["vormat"]), median(times["floor"])
        label = "Xvfb (xcb)" if qpa == "xcb" else "offscreen"
        out.append(f"| {label} | {game:.1f} ms | {floor:.1f} ms | {game / floor:.2f} | {verdict(game <= 1.05 * floor)} |")
    if r.get("frame_check"):
        shown = ", ".join(f"{'game' if p == 'vormat' else p} {100 * v:.0f} %" for p, v in r["frame_check"].items())
        out.append(f"| frame check: window pixels painted when stopped at that frame | | | | {shown} |")

    m = r["memory"]
    play = m["play"]
    out += ["", "| Memory: peak resident set (VmHWM) | game | floor | game − floor | goal |", "|---|---:|---:|---:|---|"]
    for qpa, peaks in m["startup"].items():
        game, floor = median(peaks["vormat"]), median(peaks["floor"])
        label = "Xvfb (xcb)" if qpa == "xcb" else "offscreen"
        out.append(f"| after start-up, {label} | {game / 1024:.1f} MB | {floor / 1024:.1f} MB | "
                   f"{(game - floor) / 1024:+.1f} MB | {verdict(game - floor <= 3072)} (≤ +3 MB) |")
    pfloor = median(m["play_floor"])
    for key, label in (("startup", "in-process driver, after start-up"), ("1000", "after 1,000 clicks")):
        game = median(play[key])
        out.append(f"| {label} | {game / 1024:.1f} MB | {pfloor / 1024:.1f} MB | {(game - pfloor) / 1024:+.1f} MB | "
                   f"{verdict(game - pfloor <= 3072)} (≤ +3 MB) |")
    grow = [b - a for a, b in zip(play["1000"], play["10000"])]
    grow_rss = [b - a for a, b in zip(play["rss1000"], play["rss10000"])]
    grow_heap = [b - a for a, b in zip(play["heap1000"], play["heap10000"])]
    out.append(f"| growth 1,000 → 10,000 clicks: peak / resident / heap in use "
               f"(max of runs) | {max(grow)} / {max(grow_rss)} / {max(grow_heap)} kB | | | "
               f"{verdict(max(grow) <= 0)} (no growth of the peak) |")
    out.append(f"| clicks that took a block / new games, in 10,000 | {median(play['taken']):.0f} / "
               f"{median(play['games']):.0f} | | | |")

    if r.get("idle"):
        out += ["", f"| Idle: {args.idle_seconds:.0f} s, game in progress, nothing sounding | CPU | "
                f"context switches, all threads | audio thread wake-ups | goal: the floor's |", "|---|---:|---:|---:|---|"]
        floor = r["idle"]["floor -"]
        floor_sw = median([x["switches"] for x in floor])
        for case, runs in r["idle"].items():
            program, driver = case.split()
            cpu = median([x["cpu_ms_exact"] for x in runs])
            switches = median([x["switches"] for x in runs])
            audio = median([x["audio"] for x in runs])
            label = "floor" if program == "floor" else f"game, SDL {driver}"
            goal = "" if program == "floor" else verdict(switches <= floor_sw and audio == 0
                                                         and all(x["waited"] is not None for x in runs))
            out.append(f"| {label} | {cpu:.2f} ms | {switches:.0f} | {audio:.0f} | {goal} |")

    if r.get("quit"):
        out += ["", "| Quit: trigger → window unmapped / exit() done / process gone | unmapped | exit() done "
                "| gone (median) | gone (max) | goal: gone ≤ 200 ms |", "|---|---:|---:|---:|---:|---|"]
        for case, runs in r["quit"].items():
            program, driver, trigger, state = case.split("|")
            label = (f"floor, {trigger}" if program == "floor"
                     else f"game, SDL {driver}, {trigger}, {'start cue sounding' if state == 'sounding' else 'silent'}")
            gone = [x["exited"] for x in runs]
            out.append(f"| {label} | {median([x['unmapped'] for x in runs]):.1f} ms | "
                       f"{median([x['exit()'] for x in runs]):.1f} ms | {median(gone):.1f} ms | "
                       f"{max(gone):.1f} ms | {verdict(max(gone) <= 200)} |")
        out.append(f"| PulseAudio: {pulse_note} | | | | | |")

    out += ["", f"| Opening a cue: read, decode, convert (median of {args.cue_iterations}) | frames at 48 kHz "
            "| median | fastest |", "|---|---:|---:|---:|"]
    for name, cue in r["cues"].items():
        out.append(f"| {name} | {cue['frames']} | {cue['median_ms']:.3f} ms | {cue['min_ms']:.3f} ms |")
    total = sum(c["median_ms"] for c in r["cues"].values())
    out.append(f"| all four, on the path to the first frame | | {total:.3f} ms | |")
    return "\n".join(out) + "\n"


def build(build_dir):
    subprocess.run(["cmake", "-S", REPO, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DVORMAT_BENCH=ON"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", str(min(2, os.cpu_count() or 1)), "--target",
                    "vormat", "floor", "firstframe", "execstamp", "bench_memory", "bench_cues"]
                   + (["xact"] if shutil.which("Xvfb") else []), check=True, stdout=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build", "bench"))
    parser.add_argument("--no-build", action="store_true", help="use the build as it is")
    parser.add_argument("--runs", type=int, default=10, help="runs of each program per figure (default 10)")
    parser.add_argument("--idle-seconds", type=float, default=10.0)
    parser.add_argument("--settle", type=float, default=3.0,
                        help="seconds after a new game before the game counts as silent (default 3)")
    parser.add_argument("--cue-iterations", type=int, default=200)
    parser.add_argument("--no-pulse", action="store_true", help="skip the PulseAudio figures")
    parser.add_argument("--only", default="cues,startup,memory,idle,quit", help="sections to run")
    parser.add_argument("--results", help="also write the table to this file")
    parser.add_argument("--raw", help="write every run's figures to this JSON file")
    args = parser.parse_args()

    if not args.no_build:
        build(args.build_dir)
    bench = Bench(args)
    sections = args.only.split(",")
    results = {}
    try:
        bench.start_xvfb()
        if {"idle", "quit"} & set(sections):
            bench.start_pulse()
        for section in ("cues", "startup", "memory", "idle", "quit"):
            if section in sections:
                results[section] = getattr(bench, section)()
        if "startup" in sections:
            results["frame_check"] = bench.frame_check()
    except BenchError as error:
        log(f"bench: {error}")
        return 1
    finally:
        bench.close()

    if args.raw:
        with open(args.raw, "w") as raw:
            json.dump(results, raw, indent=1)
    if set(sections) >= {"cues", "startup", "memory"}:
        text = table(results, args, bench.pulse_note)
        print(text)
        if args.results:
            with open(args.results, "w") as out:
                out.write("# Benchmark results\n\nThe latest run of `bench/run.py`.\n\n" + text + METHOD)
    return 0


if __name__ == "__main__":
    sys.exit(main())
