"""The results as Markdown tables against the goals, with the machine they were
taken on, and how each figure is taken."""

import datetime
import os
import platform

from harness import median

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
