#!/usr/bin/env python3
"""The memory a big cue costs the game while start-up opens it: the peak resident set
(VmHWM) of the game, started in a folder of the shipped cues with vink.wav replaced,
against the same with the shipped cues alone. Prints a table:

    bench/cuememory.py [--build-dir DIR] [--no-build] [--runs N] [--files DIR] [--results FILE]

vink.wav is the cue opened last, so the other three are open in every row; a refused
one stops start-up before the start cue plays, so the output is never opened there.
The files, up to the biggest the README allows (256 MiB that decode to ten minutes), are
written into DIR (default build/cuememory, 1.6 GB) once and kept. Each figure is the
median of N runs (default 3) of `bench_memory cues`, offscreen, with the machine's sound
as it is.
"""

import argparse
import os
import random
import statistics
import struct
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MIB = 1024 * 1024
RATE = 48000  # the mixer's


def chunk(tag, body, length=None):
    return tag + struct.pack("<I", len(body) if length is None else length) + body + (b"\0" if len(body) % 2 else b"")


def fmt(tag, channels, rate, align, bits, extra=b""):
    return chunk(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits) + extra)


def write(path, fmt_chunk, data_size, data, lengths=None):
    """A wave file of the fmt chunk and data_size bytes from data(n), written in pieces;
    lengths, if given, stands for both the RIFF and the data chunk's lengths."""
    header = fmt_chunk + b"data" + struct.pack("<I", data_size if lengths is None else lengths)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 4 + len(header) + data_size if lengths is None else lengths)
                  + b"WAVE" + header)
        left = data_size
        while left:
            n = min(left, 16 * MIB)
            out.write(data(n))
            left -= n


def noise(n):
    return os.urandom(n)


def ima_blocks(channels, align, rng):
    """IMA ADPCM blocks with valid headers (a sample and a step index per channel)."""
    def data(n):
        out = bytearray()
        while len(out) < n:
            for _ in range(channels):
                out += struct.pack("<hBB", rng.randrange(-3000, 3000), rng.randrange(89), 0)
            out += os.urandom(align - 4 * channels)
        return bytes(out[:n])
    return data


def cases():
    """(name, file name, writer, frames at 48 kHz or None where it is refused)"""
    header = 44
    biggest = 256 * MIB - header
    ten = 600
    rng = random.Random(1)
    rows = []
    # Plain: decoded by the game itself.
    frames = ten * RATE
    rows.append(("48 kHz, 32-bit stereo, 10:00 (decoded by the game)", "pcm32-48k-10min.wav",
                 lambda p: write(p, fmt(1, 2, RATE, 8, 32), frames * 8, noise), frames))
    # The biggest the README allows: 256 MiB that decode to ten minutes, resampled by SDL.
    rate = biggest // 8 // ten
    frames_in = rate * ten
    rows.append((f"{rate} Hz, 32-bit stereo, 10:00, 256 MiB (SDL resamples)", "pcm32-%d-10min.wav" % rate,
                 lambda p: write(p, fmt(1, 2, rate, 8, 32), frames_in * 8, noise), frames_in * RATE // rate))
    # 96 kHz, 24 bits, stereo filling 256 MiB: 7.8 minutes.
    frames_in96 = biggest // 6
    rows.append(("96 kHz, 24-bit stereo, 7:46, 256 MiB (SDL resamples)", "pcm24-96k-256mib.wav",
                 lambda p: write(p, fmt(1, 2, 96000, 6, 24), frames_in96 * 6, noise), frames_in96 * RATE // 96000))
    # IMA ADPCM in eight channels filling 256 MiB in ten minutes: SDL decodes and resamples.
    channels, align = 8, 4096
    per_block = (align - 4 * channels) * 2 // channels + 1
    blocks = biggest // align
    ima_rate = -(-blocks * per_block // ten)
    rows.append((f"IMA ADPCM, 8 channels, {ima_rate} Hz, 10:00, 256 MiB (SDL decodes)", "ima-8ch-10min.wav",
                 lambda p: write(p, fmt(0x11, channels, ima_rate, align, 4, struct.pack("<HH", 2, per_block)),
                                 blocks * align, ima_blocks(channels, align, rng)),
                 blocks * per_block * RATE // ima_rate))
    # Refused.
    rows.append(("a text file (refused)", "text.wav", lambda p: open(p, "w").write("not a sound\n"), None))
    rows.append(("48 kHz, 16-bit stereo, 23:18, 256 MiB: too long", "pcm16-48k-256mib.wav",
                 lambda p: write(p, fmt(1, 2, RATE, 4, 16), biggest // 4 * 4, noise), None))
    rows.append(("96 kHz, 24-bit stereo, 257 MiB: too big", "pcm24-96k-257mib.wav",
                 lambda p: write(p, fmt(1, 2, 96000, 6, 24), (257 * MIB - header) // 6 * 6, noise), None))
    # A recorder's file: lengths past the end.
    rows.append(("48 kHz, 16-bit mono, 5:00, lengths of 0xFFFFFFFF (ffmpeg to a pipe)", "pcm16-48k-piped.wav",
                 lambda p: write(p, fmt(1, 1, RATE, 2, 16), 300 * RATE * 2, noise, lengths=0xFFFFFFFF), 300 * RATE))
    return rows


def build(build_dir):
    subprocess.run(["cmake", "-S", REPO, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DVORMAT_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", "2", "--target", "bench_memory"], check=True,
                   stdout=subprocess.DEVNULL)


def measure(program, folder):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([program, "cues"], cwd=folder, env=env, capture_output=True, text=True, timeout=600)
    if out.returncode != 0:
        raise RuntimeError(f"bench_memory cues in {folder}: {out.stderr.strip()}")
    lines = out.stdout.splitlines()
    figures = next(line.split() for line in lines if line.startswith("cues "))
    refused = [line[len("refused "):] for line in lines if line.startswith("refused ")]
    return int(figures[1]), int(figures[4]), refused


def folder_with(files, name, target):
    """The shipped cues, vink.wav replaced by target (None: as shipped)."""
    folder = os.path.join(files, "folder-" + name)
    os.makedirs(folder, exist_ok=True)
    for cue in ("alku.wav", "jiihaa.wav", "voiei.wav", "vink.wav"):
        link = os.path.join(folder, cue)
        if os.path.lexists(link):
            os.remove(link)
        source = target if cue == "vink.wav" and target else os.path.join(REPO, "data", "sounds", cue)
        os.symlink(os.path.abspath(source), link)
    return folder


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build", "bench"))
    parser.add_argument("--no-build", action="store_true", help="use the build as it is")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--files", default=os.path.join(REPO, "build", "cuememory"))
    parser.add_argument("--results", help="also write the table to this file")
    args = parser.parse_args()

    if not args.no_build:
        build(args.build_dir)
    program = os.path.join(args.build_dir, "bin", "bench_memory")
    os.makedirs(args.files, exist_ok=True)

    def run(folder):
        peaks, times, refused = [], [], []
        for _ in range(args.runs):
            peak, took, refused = measure(program, folder)
            peaks.append(peak)
            times.append(took)
        return statistics.median(peaks), statistics.median(times), refused

    shipped, shipped_ms, _ = run(folder_with(args.files, "shipped", None))
    print(f"shipped cues: peak {shipped} kB, start-up {shipped_ms} ms", file=sys.stderr)
    lines = ["| vink.wav | file | decoded | peak (VmHWM) | − shipped | goal | start-up |",
             "|---|---:|---:|---:|---:|---|---:|",
             f"| the shipped cues | | | {shipped / 1024:.1f} MiB | | | {shipped_ms:.0f} ms |"]
    for name, file_name, make, frames in cases():
        path = os.path.join(args.files, file_name)
        if not os.path.exists(path):
            print(f"writing {path}", file=sys.stderr)
            make(path)
        peak, took, refused = run(folder_with(args.files, os.path.splitext(file_name)[0], path))
        above = (peak - shipped) / 1024
        if frames is None:
            decoded = "refused" if refused else "**opened**"
            goal = f"≤ +4 MiB: {'met' if above <= 4 and refused else '**not met**'}"
        else:
            decoded_mib = frames * 2 / MIB
            decoded = f"{decoded_mib:.1f} MiB" if not refused else "**refused**"
            goal = f"≤ decoded + 16 MiB: {'met' if above <= decoded_mib + 16 and not refused else '**not met**'}"
        lines.append(f"| {name} | {os.path.getsize(path) / MIB:.1f} MiB | {decoded} | {peak / 1024:.1f} MiB "
                     f"| {above:+.1f} MiB | {goal} | {took:.0f} ms |")
        print(lines[-1], file=sys.stderr)
        for text in refused:
            print(f"  refused: {text}", file=sys.stderr)
    table = "\n".join(lines) + "\n"
    print(table)
    if args.results:
        with open(args.results, "w") as out:
            out.write(table)
    return 0


if __name__ == "__main__":
    sys.exit(main())
