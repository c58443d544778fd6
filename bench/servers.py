#!/usr/bin/env python3
"""The game on the desktop's sound servers, as a player's desktop has them: PulseAudio,
and PipeWire with pipewire-pulse and WirePlumber, each in a private session with a
null sink (tests/audio/desktopsound.py), found by the default socket, with no
SDL_AUDIODRIVER and no PULSE_SERVER. Prints a table, side by side with the floor:

    bench/servers.py [--build-dir DIR] [--no-build] [--runs N] [--servers pulseaudio,pipewire]
                     [--only clicks,memory,idle,quit,threads] [--results FILE]

  clicks  play call to the cue's first sample at the sink's monitor, the device running
          and after 1.5 s of silence (bench_clicktomonitor), against a bare libpulse
          stream of the same format and buffer; once with a recorder that holds the
          sink at its small fragments, once with one that holds nothing (a quiet
          desktop's graph);
  memory  resident set (VmRSS), its peak (VmHWM) and the memory the process alone
          wrote (Private_Dirty) 2.5 s after the first frame, once the start cue has
          played, against the floor program;
  idle    10 s with a game in progress, nothing sounding: wake-ups (context switches)
          and CPU time of every thread, against the floor;
  quit    "Lopeta" and the close button, silent and while the start cue sounds: the
          trigger to the process gone (bench/measure.py's quit);
  threads the threads the game's output starts in 40 clicks at a person's pace (one each
          150 ms) with its stream running: cuechild under strace (clone and clone3).
The X figures need Xvfb and xact; what is missing is skipped and said so. --results
writes the table, with how each figure is taken, to FILE. A figure that fails is
said so and left out; the others are still taken and printed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tools"))
sys.path.insert(0, os.path.join(REPO, "tests", "audio"))

import desktopsound  # noqa: E402
import measure  # noqa: E402
import procfs  # noqa: E402
from harness import Bench, log, median  # noqa: E402
from report import machine  # noqa: E402
from xdisplay import Failure  # noqa: E402

NAMES = {"pulseaudio": "PulseAudio 16", "pipewire": "PipeWire 0.3.65 (pipewire-pulse)"}

METHOD = """
How each figure is taken:
- Each server runs in a private session (its own HOME, XDG_RUNTIME_DIR and session bus) with a
  null sink as its default sink; the programs find it at $XDG_RUNTIME_DIR/pulse/native, with
  no PULSE_SERVER and no SDL_AUDIODRIVER, as on a player's desktop. Both run as root, headless.
- Click to the monitor: `bench_clicktomonitor` reads CLOCK_MONOTONIC, plays a 50 ms square
  wave, loud from its first sample, and a record stream of its own on "@DEFAULT_MONITOR@"
  (libpulse, 2.7 ms fragments asked for) notes the time it reads the fragment holding the first
  loud sample. That is an upper bound of the sample's arrival at the monitor; the server hands
  the recorder what has arrived in batches, so the arrival is at most one batch earlier: the
  intervals between the recorder's reads, in the table, bound the error (the recorder's
  latency as libpulse reports it was tried and left out: on the null sinks it counted the
  sink's own latency, up to 1.45 s, and gave times before the play call). "Running": 0-20 ms
  after the last cue ended at the monitor; "after a silence": 1.5 s after, once the output has
  paused or closed its device. The floor is a bare libpulse stream of the same format with a
  256-frame request size and a 512-frame target, corked through the silence and uncorked to
  play. The recorder keeps the sink awake (a monitor being read holds it), as a 1.5 s silence
  would anyway (both servers suspend an idle sink after 5 s).
- Memory: VmRSS and VmHWM 2.5 s after the first painted frame, when the one-second start cue
  has played through the server; the floor (no sound) the same way, alternating.
- Idle: under Xvfb, a new game from the menu; once its start cue has played, the server shows
  the game's stream corked (paused) or gone (closed), and SDL's audio threads have ended;
  then the voluntary and involuntary context switches and CPU time of every thread over 10 s.
  A thread that woke is named with its wake-ups.
- Quit: as in the main table (`xact` stamps the trigger, the unmapping and the process's end),
  with the server's session in place of SDL's dummy driver.
- Threads: `strace -f -e trace=clone,clone3 -ttt` on cuechild (the tests' child, which plays
  its cue through the game's output on each line "play"); once its first cue has opened the
  stream and the output runs, 40 plays 150 ms apart, and the clone calls stamped between the
  first and the last (strace itself needs `scripts/install-deps.sh strace`).
"""


def build(build_dir):
    subprocess.run(["cmake", "-S", REPO, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DVORMAT_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", "2", "--target", "vormat", "floor", "firstframe",
                    "execstamp", "xact", "bench_clicktomonitor", "cuechild"], check=True, stdout=subprocess.DEVNULL)


def program_env(session):
    """The session's environment for the programs, with nothing of the bench's own forced."""
    env = dict(session.env)
    for name in ("LD_PRELOAD", "QT_QPA_PLATFORM", "BENCH_EXIT_AT_FRAME", "BENCH_STOP_AT_FRAME", "SDL_AUDIODRIVER"):
        env.pop(name, None)
    return env


def click_figures(bench, args, program, graph):
    command = [bench.tool("bench_clicktomonitor"), program, str(args.click_plays), str(args.silence_plays)]
    if graph == "quiet":
        command.append("quiet")
    try:
        out = subprocess.run(command, cwd=bench.bin, env=bench.env, capture_output=True, text=True, timeout=600)
    except subprocess.TimeoutExpired:
        raise Failure(f"bench_clicktomonitor {program} {graph}: no answer in 600 s")
    if out.returncode != 0:
        raise Failure(f"bench_clicktomonitor {program} {graph}: {out.stderr.strip()}")
    rows = {}
    for line in out.stdout.splitlines():
        parts = line.split()
        if line.startswith("running silent:"):
            rows["callbacks"] = float(parts[2])
        elif parts and parts[0] in ("running", "after-silence"):
            rows[parts[0]] = dict(zip(("plays", "min", "median", "p90", "max"), map(float, parts[1:])))
        elif line.startswith("reads of the monitor"):
            rows["reads"] = line[len("reads of the monitor "):]
    log(f"clicks {program}, {graph} graph: " + ", ".join(
        f"{key} {rows[key]['median']:.2f}/{rows[key]['max']:.2f} ms" for key in ("running", "after-silence")
        if key in rows))
    return rows


def clicks(bench, args):
    """Each figure on its own: one that fails is said so, and the others are kept."""
    results = {}
    for graph in ("held", "quiet"):
        for program in ("game", "floor"):
            try:
                results.setdefault(graph, {})[program] = click_figures(bench, args, program, graph)
            except Failure as error:
                log(f"clicks: {error}")
    return results


def qpa(bench):
    return "xcb" if bench.display else "offscreen"


def memory(bench, args):
    peaks = {"vormat": [], "floor": []}
    for run in range(args.runs):
        for program in (("vormat", "floor") if run % 2 == 0 else ("floor", "vormat")):
            process = bench.launch(program, qpa(bench))
            bench.first_frame(process)
            time.sleep(2.5)  # the one-second start cue has played through the server
            peaks[program].append(dict(procfs.status_kb(process.pid),
                                       Private_Dirty=procfs.private_dirty_kb(process.pid)))
            bench.finish(process)
    for program, runs in peaks.items():
        log(f"memory {program}: VmRSS {median([r['VmRSS'] for r in runs])} kB, "
            f"VmHWM {median([r['VmHWM'] for r in runs])} kB, "
            f"Private_Dirty {median([r['Private_Dirty'] for r in runs])} kB")
    return peaks


def paused(session):
    """Whether no stream plays on the server: each one is corked, or there is none."""
    streams = session.pactl("list", "sink-inputs")
    return streams is not None and "Corked: no" not in streams


def idle(bench, args, session):
    if not bench.can_act():
        return {}
    results = {"vormat": [], "floor": []}
    for _ in range(args.runs):
        for program in results:
            process = bench.launch(program, "xcb")
            window = bench.first_frame(process)["window"]
            bench.xact(process, window, measure.NEW_GAME)
            time.sleep(1.0)  # the start cue plays
            # Then the output pauses its stream (corked on the server) or closes it.
            desktopsound.wait_until("the game's stream to pause or close", lambda: paused(session), 20, every=0.1)
            waited = procfs.wait_for_audio_threads(process.pid)
            before = procfs.sample(process.pid)
            time.sleep(args.idle_seconds)
            after = procfs.sample(process.pid)
            woke = {}
            for tid, (name, count, _) in after[2].items():
                done = count - before[2].get(tid, (name, 0, 0))[1]
                if done:
                    woke[name] = woke.get(name, 0) + done
            results[program].append(dict(procfs.idle_cost(before, after), woke=woke, waited=waited))
            bench.xact(process, window, ["close", "gone"])
            bench.finish(process)
    for program, runs in results.items():
        log(f"idle {program}: {median([r['switches'] for r in runs])} switches, "
            f"{median([r['cpu_ms_exact'] for r in runs]):.2f} ms CPU, woke {[r['woke'] for r in runs]}")
    return results


def threads(bench, args, session):
    if not shutil.which("strace"):
        log("threads: no strace, skipped (scripts/install-deps.sh strace)")
        return []
    counts = []
    for run in range(args.runs):
        trace = os.path.join(session.home, f"clone-{run}.trace")
        child = desktopsound.Child(session, bench.tool("cuechild"),
                                   wrapper=("strace", "-f", "-qq", "-ttt", "-e", "trace=clone,clone3", "-o", trace))
        child.play()
        desktopsound.wait_until("the game's output running", lambda: child.state() == "running", 20)
        first = time.time()
        for _ in range(40):
            child.play()
            time.sleep(0.15)
        last = time.time()
        state = child.state()
        child.end()
        if state != "running":
            raise Failure(f"threads: the output was {state} after the 40th click, not running")
        started = 0
        with open(trace) as lines:
            for line in lines:
                parts = line.split()
                if len(parts) > 2 and parts[2].startswith(("clone(", "clone3(")) and first <= float(parts[1]) <= last:
                    started += 1
        counts.append(started)
    log(f"threads: started in 40 clicks, each run: {counts}")
    return counts


def quit_times(bench, server):
    bench.drivers = lambda: iter([(server, {})])
    return measure.quit(bench)


def verdict(ok):
    return "met" if ok else "**not met**"


def table(results, args):
    out = [f"Machine: {machine()}. Each server in a private session; {args.runs} runs per figure "
           f"(click figures: {args.click_plays} plays running, {args.silence_plays} after a silence).", ""]
    servers = list(results)
    if any("clicks" in r for r in results.values()):
        out += ["| Click → first sample read at the sink's monitor | plays | game min | game median "
                "| game 90th | game max | floor median | floor max |",
                "|---|---:|---:|---:|---:|---:|---:|---:|"]
        for server in servers:
            for graph, held in (("held", "recorder holding the sink"), ("quiet", "quiet graph")):
                c = results[server].get("clicks", {}).get(graph, {})
                for key, label in (("running", "device running"), ("after-silence", "after 1.5 s of silence")):
                    g, f = c.get("game", {}).get(key), c.get("floor", {}).get(key)
                    if not g and not f:
                        continue
                    game = (f"{g['plays']:.0f} | {g['min']:.2f} ms | {g['median']:.2f} ms | {g['p90']:.2f} ms | "
                            f"{g['max']:.2f} ms" if g else "| | failed | |")
                    floor = f"{f['median']:.2f} ms | {f['max']:.2f} ms" if f else "failed |"
                    out.append(f"| {NAMES[server]}, {held}, {label} | {game} | {floor} |")
        for server in servers:
            for graph in ("held", "quiet"):
                g = results[server].get("clicks", {}).get(graph, {}).get("game", {})
                if "reads" in g:
                    out.append(f"| {NAMES[server]}, {graph}: the monitor read {g['reads']}; the game's output "
                               f"called back {g.get('callbacks', 0):.0f} times a second while running silent "
                               "| | | | | | | |")
        out.append("")
    if any("memory" in r for r in results.values()):
        out += ["| Memory after the first cue | game VmRSS | floor VmRSS | game − floor | game VmHWM "
                "| floor VmHWM | game − floor | game Private_Dirty | floor | game − floor |",
                "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
        for server in servers:
            m = results[server].get("memory")
            if not m:
                continue
            row = []
            for field in ("VmRSS", "VmHWM", "Private_Dirty"):
                game = median([r[field] for r in m["vormat"]])
                floor = median([r[field] for r in m["floor"]])
                row.append((game, floor))
            cells = " | ".join(f"{game / 1024:.1f} MB | {floor / 1024:.1f} MB | {(game - floor) / 1024:+.1f} MB"
                               for game, floor in row)
            out.append(f"| {NAMES[server]} | {cells} |")
        out.append("")
    if any(r.get("idle") for r in results.values()):
        out += [f"| Idle: {args.idle_seconds:.0f} s, game in progress, nothing sounding | game wake-ups "
                "(median, max) | game CPU | floor wake-ups | threads that woke (all runs) | goal: none |",
                "|---|---:|---:|---:|---|---|"]
        for server in servers:
            i = results[server].get("idle")
            if not i:
                continue
            switches = [r["switches"] for r in i["vormat"]]
            woke = {}
            for r in i["vormat"]:
                for name, count in r["woke"].items():
                    woke[name] = woke.get(name, 0) + count
            names = ", ".join(f"{name} {count}" for name, count in sorted(woke.items())) or "none"
            out.append(f"| {NAMES[server]} | {median(switches):.0f}, {max(switches)} | "
                       f"{median([r['cpu_ms_exact'] for r in i['vormat']]):.2f} ms | "
                       f"{median([r['switches'] for r in i['floor']]):.0f} | {names} | {verdict(max(switches) == 0)} |")
        out.append("")
    if any(r.get("threads") for r in results.values()):
        out += ["| Threads started by 40 clicks, stream running | runs | each run | goal: at most 2 |",
                "|---|---:|---|---|"]
        for server in servers:
            t = results[server].get("threads")
            if t:
                out.append(f"| {NAMES[server]} | {len(t)} | {', '.join(map(str, t))} | {verdict(max(t) <= 2)} |")
        out.append("")
    if any(r.get("quit") for r in results.values()):
        out += ["| Quit: trigger → process gone | median | max | goal: max ≤ 200 ms |", "|---|---:|---:|---|"]
        for server in servers:
            q = results[server].get("quit")
            if not q:
                continue
            for case, runs in q.items():
                program, _, trigger, state = case.split("|")
                who = "floor" if program == "floor" else ("game, start cue sounding" if state == "sounding"
                                                          else "game, silent")
                gone = [r["exited"] for r in runs]
                out.append(f"| {NAMES[server]}, {trigger}, {who} | {median(gone):.1f} ms | {max(gone):.1f} ms | "
                           f"{verdict(max(gone) <= 200)} |")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build", "bench"))
    parser.add_argument("--no-build", action="store_true", help="use the build as it is")
    parser.add_argument("--runs", type=int, default=10, help="runs of each program per figure (default 10)")
    parser.add_argument("--click-plays", type=int, default=200)
    parser.add_argument("--silence-plays", type=int, default=20)
    parser.add_argument("--idle-seconds", type=float, default=10.0)
    parser.add_argument("--settle", type=float, default=5.0,
                        help="for the quit figures: seconds after a new game before the game counts as silent")
    parser.add_argument("--servers", default="pulseaudio,pipewire")
    parser.add_argument("--only", default="clicks,memory,idle,quit")
    parser.add_argument("--results", help="also write the table to this file")
    args = parser.parse_args()

    if not args.no_build:
        build(args.build_dir)
    sections = args.only.split(",")
    results = {}
    failed = False
    for server in args.servers.split(","):
        kind = desktopsound.SERVERS[server]
        missing = [p for p in kind.programs if not subprocess.run(["which", p], capture_output=True).stdout]
        if missing:
            log(f"{server}: not run, not installed: {', '.join(missing)}")
            continue
        session = desktopsound.Session()
        bench = Bench(args)
        try:
            session.start_bus()
            kind(session).start()
            bench.env = program_env(session)
            bench.start_xvfb()
            results[server] = {}
            for section in sections:
                try:
                    if section == "quit":
                        results[server]["quit"] = quit_times(bench, server)
                    else:
                        results[server][section] = (globals()[section](bench, args, session)
                                                    if section in ("idle", "threads")
                                                    else globals()[section](bench, args))
                except (Failure, desktopsound.Failure) as error:
                    log(f"bench {server} {section}: {error}; the other figures are kept")
                    failed = True
        except (Failure, desktopsound.Failure) as error:
            log(f"bench {server}: {error}")
            failed = True
        finally:
            bench.close()
            session.close()
    text = table(results, args)
    print(text)
    if args.results:
        with open(args.results, "w") as out:
            out.write(text + METHOD)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
