#!/usr/bin/env python3
"""Measures the game against the floor program (a bare Qt window of the same
size with the same menus), side by side and alternating, and prints a table.

    bench/run.py [--build-dir DIR] [--runs N] [--results FILE]

It builds the game and the benchmark programs (Release, VORMAT_BENCH on) in
DIR, default build/bench, then measures:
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
harness.py holds the rig, measure.py the measurements, report.py the table.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The X display driver, shared with the end-to-end tests.
sys.path.insert(0, os.path.join(REPO, "tools"))

import measure  # noqa: E402
from harness import Bench, log  # noqa: E402
from report import METHOD, table  # noqa: E402
from xdisplay import Failure  # noqa: E402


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
                results[section] = getattr(measure, section)(bench)
        if "startup" in sections:
            results["frame_check"] = measure.frame_check(bench)
    except Failure as error:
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
