"""The measurements, one function per section of the table; each takes the Bench
and returns what it measured, run by run."""

import os
import shutil
import signal
import subprocess
import time

import procfs
from harness import POLL, log, median
from xdisplay import Failure, wait_for

CUES = ["alku.wav", "vink.wav", "voiei.wav", "jiihaa.wav"]
MENU_BAR = ("25", "8")  # a point on "Tiedosto", in window coordinates
NEW_GAME = ["click", *MENU_BAR, "popup", "item", "0", "2", "away"]
QUIT_STEPS = {"Lopeta": ["click", *MENU_BAR, "popup", "item", "1", "2", "gone"],
              "close button": ["close", "gone"]}


def startup(bench):
    results = {}
    for qpa in bench.platforms():
        for program in ("vormat", "floor"):  # warm the caches; not counted
            bench.finish_at_frame(program, qpa)
        times = {"vormat": [], "floor": []}
        for run in range(bench.args.runs):
            order = ("vormat", "floor") if run % 2 == 0 else ("floor", "vormat")
            for program in order:
                times[program].append(bench.finish_at_frame(program, qpa))
        results[qpa] = times
        log(f"start-up {qpa}: game {median(times['vormat']):.1f} ms, floor {median(times['floor']):.1f} ms")
    return results


def frame_check(bench):
    """Stops each program just after its first frame and looks at the screen, so that
    the frame the start-up time ends at is known to be a painted one."""
    if not bench.display or not shutil.which("import"):
        return {}
    checks = {}
    for program in ("vormat", "floor"):
        process = bench.launch(program, "xcb", stop_at_frame=True)
        frame = bench.first_frame(process)
        wait_for("the stop", lambda: procfs.stopped(process.pid), 5, POLL)
        try:
            shot = bench.display.shot()
        except Failure:
            shot = None  # this program goes unchecked
        os.kill(process.pid, signal.SIGCONT)
        bench.finish(process)
        if shot is None:
            continue
        x, y, w, h = frame["rect"]
        pixels = shot.region(x, y, w, h)
        painted = sum(1 for i in range(0, len(pixels), 3) if pixels[i:i + 3] != b"\0\0\0")
        checks[program] = painted / (w * h)
    log("frame check:", ", ".join(f"{p} {100 * v:.0f} % painted" for p, v in checks.items()))
    return checks


def memory(bench):
    results = {"startup": {}}
    for qpa in bench.platforms():
        peaks = {"vormat": [], "floor": []}
        for run in range(bench.args.runs):
            order = ("vormat", "floor") if run % 2 == 0 else ("floor", "vormat")
            for program in order:
                process = bench.launch(program, qpa)
                bench.first_frame(process)
                time.sleep(1.0)  # the start cue plays and its output opens
                peaks[program].append(procfs.status_kb(process.pid)["VmHWM"])
                bench.finish(process)
        results["startup"][qpa] = peaks
        log(f"memory {qpa}: game {median(peaks['vormat'])} kB, floor {median(peaks['floor'])} kB")

    play = {"startup": [], "1000": [], "10000": [], "rss1000": [], "rss10000": [],
            "heap1000": [], "heap10000": [], "taken": [], "games": []}
    floor = []
    env = dict(bench.env, QT_QPA_PLATFORM="offscreen")
    for run in range(bench.args.runs):
        for program in (("game", "floor") if run % 2 == 0 else ("floor", "game")):
            out = subprocess.run([bench.tool("bench_memory"), program, "1000", "10000"], cwd=bench.bin,
                                 env=env, capture_output=True, text=True, timeout=300)
            if out.returncode != 0:
                raise Failure(f"bench_memory {program}: {out.stderr.strip()}")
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


def idle(bench):
    if not bench.can_act():
        return {}
    cases = [("vormat", name, env) for name, env in bench.drivers()] + [("floor", "-", {})]
    results = {f"{program} {driver}": [] for program, driver, _ in cases}
    for _ in range(bench.args.runs):
        for program, driver, env in cases:
            process = bench.launch(program, "xcb", env)
            window = bench.first_frame(process)["window"]
            bench.xact(process, window, NEW_GAME)
            time.sleep(bench.args.settle)  # the start cue ends and its output closes
            waited = procfs.wait_for_audio_threads(process.pid)
            before = procfs.sample(process.pid)
            time.sleep(bench.args.idle_seconds)
            results[f"{program} {driver}"].append(dict(procfs.idle_cost(before, procfs.sample(process.pid)),
                                                       waited=waited))
            bench.xact(process, window, ["close", "gone"])
            bench.finish(process)
    for case, runs in results.items():
        log(f"idle {case}: {median([r['cpu_ms_exact'] for r in runs]):.2f} ms CPU, "
            f"{median([r['switches'] for r in runs])} switches, {median([r['audio'] for r in runs])} audio")
    return results


def quit(bench):
    if not bench.can_act():
        return {}
    cases = [("floor", "-", {}, "-")]
    for driver, env in bench.drivers():
        cases += [("vormat", driver, env, "silent"), ("vormat", driver, env, "sounding")]
    results = {}
    for _ in range(bench.args.runs):
        for trigger, steps in QUIT_STEPS.items():
            for program, driver, env, state in cases:
                process = bench.launch(program, "xcb", env)
                window = bench.first_frame(process)["window"]
                bench.xact(process, window, NEW_GAME)
                # Silent: the start cue has ended and its output closed. Sounding: the
                # start cue of the new game plays (it lasts a second).
                time.sleep(bench.args.settle if state == "silent" else 0.2)
                if state == "silent":
                    procfs.wait_for_audio_threads(process.pid)
                events = {line[0]: int(line[1]) for line in bench.xact(process, window, steps, must=False)}
                sent = events["close"] if trigger == "close button" else events["click"]
                bench.finish(process)
                # xact waits 10 s for each; what did not happen by then counts as that.
                events["exit()"] = bench.exit_time(process)
                results.setdefault(f"{program}|{driver}|{trigger}|{state}", []).append(
                    {what: ((events.get(what) or sent + 10**10) - sent) / 1e6
                     for what in ("unmapped", "exit()", "exited")})
    for case, runs in results.items():
        log(f"quit {case}: unmapped {median([r['unmapped'] for r in runs]):.1f} ms, "
            f"gone {median([r['exited'] for r in runs]):.1f} ms (max {max(r['exited'] for r in runs):.1f})")
    return results


def cues(bench):
    out = subprocess.run([bench.tool("bench_cues"), str(bench.args.cue_iterations), *CUES], cwd=bench.bin,
                         env=bench.env, capture_output=True, text=True, timeout=600)
    if out.returncode != 0:
        raise Failure(f"bench_cues: {out.stderr.strip()}")
    results = {}
    for line in out.stdout.splitlines():
        _, name, med, least, frames = line.split()
        results[name] = {"median_ms": float(med) / 1000, "min_ms": float(least) / 1000, "frames": int(frames)}
    log("cues:", ", ".join(f"{n} {r['median_ms']:.3f} ms" for n, r in results.items()))
    return results
