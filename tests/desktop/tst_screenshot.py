#!/usr/bin/env python3
"""The committed screenshot shows the window as the game draws it now: the screenshot
tool, run on the built program, still takes one, and it matches the committed one in
size and in every pixel that the deal does not decide (the menu bar, the title
picture around the board, the score panel but for its four numbers). A change to the
window's look fails here until the screenshot is taken again."""

import argparse
import os
import subprocess
import sys
import tempfile

CLIENT_HEIGHT = 241
BOARD = (18, 18, 209, 205)
PANEL = (248, 8)
# The score panel's numbers, within the panel: score, level, target, sum.
NUMBERS = [(8, 8, 89, 33), (16, 88, 73, 24), (15, 138, 74, 25), (15, 184, 74, 27)]


def rgb(path):
    """Width, height and packed RGB rows of a PNG, through ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True,
                          check=True, timeout=30).stdout.split()
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                          check=True, timeout=30).stdout
    return int(size[0]), int(size[1]), data


def dealt(x, y, menu_height):
    """Whether the deal decides the pixel at (x, y) of the window."""
    y -= menu_height
    left, top, width, height = BOARD
    if left <= x < left + width and top <= y < top + height:
        return True
    return any(PANEL[0] + nx <= x < PANEL[0] + nx + w and PANEL[1] + ny <= y < PANEL[1] + ny + h
               for nx, ny, w, h in NUMBERS)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--committed", required=True)
    parser.add_argument("--tool", required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="vormat-screenshot-test.") as scratch:
        fresh = os.path.join(scratch, "screenshot.png")
        done = subprocess.run([sys.executable, args.tool, "--program", args.program, "--out", fresh],
                              capture_output=True, text=True, timeout=120)
        print(done.stdout + done.stderr, end="", flush=True)
        if done.returncode != 0:
            print("FAIL: the screenshot tool failed", file=sys.stderr)
            return 1
        width, height, now = rgb(fresh)
        committed = rgb(args.committed)

    if (width, height) != committed[:2]:
        print(f"FAIL: the window is {width} x {height} now, the committed screenshot "
              f"{committed[0]} x {committed[1]}: take it again", file=sys.stderr)
        return 1
    menu_height = height - CLIENT_HEIGHT
    differing = [(x, y) for y in range(height) for x in range(width)
                 if not dealt(x, y, menu_height)
                 and now[3 * (y * width + x):][:3] != committed[2][3 * (y * width + x):][:3]]
    if differing:
        print(f"FAIL: {len(differing)} pixels outside the deal differ from the committed "
              f"screenshot, the first at {differing[0]}: take it again", file=sys.stderr)
        return 1
    print(f"the committed screenshot is the window as drawn now ({width} x {height})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
