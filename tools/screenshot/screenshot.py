#!/usr/bin/env python3
"""Takes the game's screenshot, the README's and the software centre's: the built
program in a real X window (Xvfb), a new game started from its menu and two blocks
taken with pointer clicks, as a player starts one; then the window's menu bar and
client area, as drawn, saved as a PNG. The deal is the game's own chance, so each
run shows another game in progress.

Usage: tools/screenshot/screenshot.py [--program PROGRAM] [--out PNG]
PROGRAM is the built program (build/release/bin/vormat), started in its own folder,
where the build put its sounds."""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from xdisplay import Display, Failure, Shot, expect, report_failure, stop, wait_for  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CLIENT_HEIGHT = 241       # the client area below the menu bar; the window is 367 wide
BOARD = (18, 18)          # the board in the client area; cells at 64 * c + 8, 60 x 60
BOARD_GREEN = (0, 128, 0)
TAKES = 2
TIMEOUT = 30


class Window:
    """The game's main window on the display: where its client area and cells are."""

    def __init__(self, display, process):
        self.display, self.process = display, process

        def main_window():
            expect(process.poll() is None, f"the program ended with status {process.returncode}")
            windows = display.windows(process.pid)
            boxes = [w for w in windows if w.name != "VORMAT" and not w.override]
            expect(not boxes, f"a box came up: {boxes}")
            return next((w for w in windows if w.name == "VORMAT" and not w.override), None)
        self.window = wait_for('the window "VORMAT"', main_window, TIMEOUT)
        self.menu_height = self.window.height - CLIENT_HEIGHT
        expect(0 < self.menu_height < 60, f"no room for a menu bar in {self.window}")

    def pixels(self, shot):
        w = self.window
        return shot.region(w.x, w.y, w.width, w.height)

    def settle(self, before=None):
        """The window's pixels once they have stopped changing (and differ from before)."""
        last = {"pixels": None}

        def steady():
            pixels = self.pixels(self.display.shot())
            if pixels == last["pixels"] and pixels != before:
                return pixels
            last["pixels"] = pixels
            return None
        return wait_for("the window to settle", steady, TIMEOUT)

    def board_point(self, x, y):
        return self.window.x + BOARD[0] + x, self.window.y + self.menu_height + BOARD[1] + y

    def new_game(self, shown):
        """Tiedosto, then its first item, Uusi, by pointer."""
        self.display.click(self.window.x + 30, self.window.y + self.menu_height // 2)
        popup = wait_for('the "Tiedosto" menu', lambda: next(
            (w for w in self.display.windows(self.process.pid) if w.override), None), TIMEOUT)
        self.display.click(popup.x + popup.width // 2, popup.y + popup.height // 4)
        wait_for("the menu to close", lambda: not any(
            w.override for w in self.display.windows(self.process.pid)), TIMEOUT)
        shown = self.settle(shown)
        # The board's green shows in the gap at its top-left corner once it is dealt.
        expect(self.display.last_shot.pixel(*self.board_point(4, 4)) == BOARD_GREEN,
               '"Uusi" did not show the board')
        return shown

    def take_blocks(self, shown, count):
        """Clicks the cells that show a block, the middle one first, until count
        blocks are taken; returns the window's pixels then."""
        taken = 0
        for cell in (4, 0, 8, 2, 6, 1, 3, 5, 7):
            left, top = 64 * (cell % 3) + 8, 64 * (cell // 3) + 8
            # An empty cell shows the board's green in its corners; a tile never does.
            corners = [(left + dx, top + dy) for dx in (4, 55) for dy in (4, 55)]
            if all(self.display.last_shot.pixel(*self.board_point(x, y)) == BOARD_GREEN
                   for x, y in corners):
                continue
            self.display.click(*self.board_point(left + 30, top + 30))
            shown = self.settle(shown)
            taken += 1
            if taken == count:
                return shown
        raise Failure(f"only {taken} of {count} blocks could be taken")


def take(program, out):
    program = os.path.abspath(program)
    with tempfile.TemporaryDirectory(prefix="vormat-screenshot.") as workdir:
        display = Display(workdir)
        try:
            with open(os.path.join(workdir, "game.log"), "w") as log:
                process = subprocess.Popen([program], cwd=os.path.dirname(program), env=display.player_env(),
                                           stdout=log, stderr=subprocess.STDOUT)
                try:
                    window = Window(display, process)
                    shown = window.new_game(window.settle())
                    pixels = window.take_blocks(shown, TAKES)
                    w = window.window
                    Shot(w.width, w.height, pixels).save_png(out)
                    print(f"{out}: {w.width} x {w.height}, a new game with {TAKES} blocks taken")
                finally:
                    stop(process)
        finally:
            display.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "release", "bin", "vormat"))
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshot.png"))
    args = parser.parse_args()
    try:
        take(args.program, args.out)
    except Exception as failure:
        report_failure(failure)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
