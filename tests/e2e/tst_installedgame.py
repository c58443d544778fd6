#!/usr/bin/env python3
"""The installed game end to end, in a real X window: installs the build tree
into a scratch folder, starts the launcher its desktop entry runs from a folder
without sounds, plays it with real pointer clicks and reads the outcome back from
the screen: the board's tints, the score panel's numbers and the texts of the
error boxes. Then starts the program itself among sounds of one's own."""

import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from xdisplay import Display, Failure as TestFailure, expect, report_failure, run, stop, wait_for  # noqa: E402
from screen import GameScreen, NumberReader  # noqa: E402

WINDOW_TIMEOUT = 30  # start-up, generous for sanitizer builds
CHANGE_TIMEOUT = 10
# A hang, not a speed: how fast quitting is, bench/run.py measures.
QUIT_HANG = 10


class Game:
    """One run of the program: its process, its main window and what it shows."""

    def __init__(self, display, program, folder, reader, log):
        self.display = display
        self.process = subprocess.Popen([program], cwd=folder, env=display.player_env(),
                                        stdout=log, stderr=subprocess.STDOUT)
        self.screen = None
        self.reader = reader

    def windows(self):
        return self.display.windows(self.process.pid)

    def wait_main_window(self):
        def main_window():
            self.expect_running()
            return next((w for w in self.windows() if w.name == "VORMAT" and not w.override), None)
        window = wait_for('the window "VORMAT"', main_window, WINDOW_TIMEOUT)
        self.screen = GameScreen(window, self.reader)
        return window

    def wait_box(self, name):
        def box():
            self.expect_running()
            return next((w for w in self.windows() if w.name == name and not w.override), None)
        return wait_for(f'a box titled "{name}"', box, WINDOW_TIMEOUT)

    def expect_running(self):
        expect(self.process.poll() is None,
               f"the program ended with status {self.process.returncode}")

    def menu(self, item):
        """Opens "Tiedosto" and clicks one of its two items, by pointer; returns when
        the item was clicked."""
        items = ["Uusi", "Lopeta"]
        window = self.screen.window
        self.display.click(window.x + 30, window.y + self.screen.menu_height // 2)
        popup = wait_for('the "Tiedosto" menu', lambda: next(
            (w for w in self.windows() if w.override), None), CHANGE_TIMEOUT)
        row = items.index(item)
        clicked = time.monotonic()
        self.display.click(popup.x + popup.width // 2,
                           popup.y + popup.height * (2 * row + 1) // (2 * len(items)))
        return clicked

    def wait_shot(self, what, test):
        """The first screenshot that passes test."""
        def probe():
            shot = self.display.shot()
            return shot if test(shot) else None
        return wait_for(what, probe, CHANGE_TIMEOUT)

    def settle(self, before=None):
        """The client area once it has stopped changing, and differs from before."""
        state = {"last": None}

        def steady():
            shot = self.display.shot()
            client = self.screen.client_pixels(shot)
            if before is not None and client == before:
                return None
            if client == state["last"]:
                return shot
            state["last"] = client
            return None
        return self.screen.read(wait_for("the window to change and settle", steady, CHANGE_TIMEOUT))

    def quit(self):
        clicked = self.menu("Lopeta")
        try:
            status = self.process.wait(timeout=QUIT_HANG)
        except subprocess.TimeoutExpired:
            raise TestFailure('"Lopeta" did not end the program') from None
        took = time.monotonic() - clicked
        print(f'"Lopeta" ended the program in {took:.2f} s with status {status}', flush=True)
        expect(status == 0, f'"Lopeta" ended the program with status {status}')

    def kill(self):
        # SIGTERM ends the game within milliseconds; SIGKILL only if it should not.
        stop(self.process, timeout=10)


def new_game(game):
    before = game.screen.client_pixels(game.display.shot())
    game.menu("Uusi")
    view = game.settle(before)
    expect(view.board_shown and view.panel_shown,
           f'"Uusi" should show the board and the score panel; {view}')
    expect((view.score, view.level, view.sum) == (10, 1, 0),
           f'"Uusi" should start at score 10, level 1, sum 0; {view}')
    expect(view.target % 5 == 0 and 0 < view.target <= 125, f"target {view.target}")
    return view


def choose(view, aim_to_miss):
    """The (value, cell) to take. Aiming to hit: a block that meets the target, else
    the biggest that stays under it, else the smallest. Aiming to miss, to end the
    game: a block that passes the target, else the biggest that does not meet it."""
    shown = [(value, cell) for cell, value in enumerate(view.cells) if value]
    if not shown:
        return None
    room = view.target - view.sum
    if aim_to_miss:
        over = [pair for pair in shown if pair[0] > room]
        safe = [pair for pair in shown if pair[0] != room]
        return max(over or safe or shown)
    hits = [pair for pair in shown if pair[0] == room]
    under = [pair for pair in shown if pair[0] < room]
    return hits[0] if hits else max(under) if under else min(shown)


def play_until_game_over(game, view):
    """Clicks blocks and checks every outcome against the rules until the score falls
    below 1: a hit gains 50, an overshoot loses 25, either deals the next level."""
    judged = 0
    for _ in range(150):
        pick = choose(view, aim_to_miss=judged > 0)
        if pick is None:  # every block in play taken and the sum still short
            view = new_game(game)
            continue
        value, cell = pick
        before = game.screen.client_pixels(game.display.shot())
        game.display.click(*game.screen.cell_centre(cell))
        after = game.settle(before)
        total = view.sum + value
        context = f"after taking a {value} at sum {view.sum}, target {view.target}: {after}"
        print("took", value, "from cell", cell, "->", after, flush=True)
        expect(after.panel_shown, "the score panel vanished " + context)
        if total < view.target:
            expect((after.score, after.level, after.target, after.sum)
                   == (view.score, view.level, view.target, total), "wrong labels " + context)
            expect(after.board_shown, "the board vanished " + context)
        else:
            score = view.score + (50 if total == view.target else -25)
            expect((after.score, after.level, after.sum) == (score, view.level + 1, 0),
                   "wrong judging " + context)
            expect(after.board_shown == (score >= 1), "board shown wrongly " + context)
            judged += 1
            if score < 1:
                return after, judged
        view = after
    raise TestFailure("the game did not end within 150 clicks")


def check_window(game, window):
    expect(window.width == 367, f"the window is {window.width} wide, not 367")
    hints = game.display.tool("xprop", "-id", str(window.id), "WM_NORMAL_HINTS")
    size = f"{window.width} by {window.height}"
    expect(f"minimum size: {size}" in hints and f"maximum size: {size}" in hints,
           f"the window can be resized: {hints}")
    # At start-up only the grey title picture fills the client area.
    shot = game.wait_shot("the title picture", game.screen.shows_title)
    view = game.screen.read(shot)
    expect(not view.board_shown and not view.panel_shown, f"at start-up: {view}")


def check_playing(display, launcher, scratch, wm_class, reader, log):
    folder = os.path.join(scratch, "home")
    os.mkdir(folder)
    game = Game(display, launcher, folder, reader, log)
    try:
        window = game.wait_main_window()
        # The launcher found the sounds: no box says one is missing.
        boxes = [w for w in game.windows() if w.name == "vormat"]
        expect(not boxes, f"an error box came up at start-up: {boxes}")
        check_window(game, window)
        # The desktop tells the game's window by this class, and files it under the menu entry.
        classes = re.findall(r'"([^"]*)"', display.tool("xprop", "-id", str(window.id), "WM_CLASS"))
        expect(classes[-1:] == [wm_class], f"WM_CLASS {classes} does not end in StartupWMClass {wm_class}")
        view = new_game(game)
        # The board lies exactly where it should below the menu bar: so the menu bar
        # is as tall as measured and the client area below it is 367 x 241.
        expect(game.screen.board_edges_in_place(display.last_shot),
               f"the board is not at (18, 18) below a menu bar {game.screen.menu_height} high")
        view, judged = play_until_game_over(game, view)
        expect(view.score == -15, f"a game ends at score -15, not {view.score}")
        new_game(game)
        game.quit()
        return judged
    finally:
        game.kill()


def check_missing_click_sound(display, program, sounds, scratch, reader, log):
    folder = os.path.join(scratch, "no-vink")
    os.mkdir(folder)
    for sound in ("alku.wav", "voiei.wav", "jiihaa.wav"):
        shutil.copy(os.path.join(sounds, sound), folder)
    game = Game(display, program, folder, reader, log)
    try:
        box = game.wait_box("vormat")
        lines = display.read_text(box)
        message = max(lines, key=len, default="")
        print("start-up error box reads:", message, flush=True)
        expect("vink" in message and message.endswith("."),
               f"the error box should name the file and end in a full stop: {lines}")
        display.key(box, "Return")
        game.wait_main_window()
        wait_for("the error box to close", lambda: all(
            w.name != "vormat" for w in game.windows()), CHANGE_TIMEOUT)
        game.wait_shot("the title picture after the error", game.screen.shows_title)
        game.expect_running()

        view = new_game(game)
        cell = next(c for c, value in enumerate(view.cells) if value)
        board = game.screen.client_pixels(display.shot())
        display.click(*game.screen.cell_centre(cell))
        box = game.wait_box("vormat")
        lines = display.read_text(box)
        print("click error box reads:", lines, flush=True)
        expect(any(line.endswith("No MCI device open.") for line in lines),
               f'the box should say "No MCI device open.": {lines}')
        display.key(box, "Return")
        wait_for("the box to close", lambda: all(
            w.name != "vormat" for w in game.windows()), CHANGE_TIMEOUT)
        game.expect_running()
        # Once repainted, the window shows the same board and the sum 0 as before the click.
        shot = game.wait_shot("the board as it was before the click",
                              lambda shot: game.screen.client_pixels(shot) == board)
        expect(game.screen.read(shot).sum == 0, "the sum should stay 0")
        game.quit()
    finally:
        game.kill()


# _MOTIF_WM_HINTS: flags, functions, decorations. Function bits: all 1, resize 2,
# minimise 8, maximise 16, close 32; decoration bits: all 1, minimise 32, maximise 64.
MOTIF_FUNCTIONS_OFF = 1 | 2 | 8 | 16
MOTIF_DECORATIONS_OFF = 1 | 32 | 64
ACTIONS_OFF = ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT")


def window_named(game, name):
    return next((w for w in game.windows() if w.name == name and not w.override), None)


def check_frame(game, name, over=None):
    """A window under openbox: hints for a fixed frame with only the system menu and
    the close button, the title as icon name and class, and the frame centred once
    openbox has drawn it: on the screen, or over the frame over (x, y, width, height)
    as far as the screen lets it, its top left corner kept on the screen first.
    Returns the window where it settled."""
    display = game.display
    window = game.wait_box(name)
    hints = display.property(window, "_MOTIF_WM_HINTS")
    expect(hints is not None, f'"{name}" has no Motif hints')
    flags, functions, decorations = (int(v, 16) for v in hints.split(",")[:3])
    expect(flags & 3 == 3 and functions & 32 and not functions & MOTIF_FUNCTIONS_OFF
           and not decorations & MOTIF_DECORATIONS_OFF,
           f'"{name}" has Motif hints that allow resizing, minimising or maximising: {hints}')
    # openbox offers minimising whatever the hints say; resizing and maximising it takes away.
    allowed = display.property(window, "_NET_WM_ALLOWED_ACTIONS") or ""
    expect(not any(action in allowed for action in ACTIONS_OFF),
           f'openbox lets "{name}" be resized or maximised: {allowed}')
    for prop in ("WM_CLASS", "WM_ICON_NAME", "_NET_WM_ICON_NAME"):
        value = display.property(window, prop)
        expect(value in ('"vormat"', '"vormat", "vormat"'), f'"{name}" has {prop} {value}')

    screen = display.shot()

    def centred():
        found = window_named(game, name)
        frame = found and display.frame(found)
        if not frame:
            return None
        x, y, width, height = frame
        if over is None:
            place = (max(0, (screen.width - width) // 2), max(0, (screen.height - height) // 2))
        else:
            place = (max(0, min(over[0] + (over[2] - width) // 2, screen.width - width)),
                     max(0, min(over[1] + (over[3] - height) // 2, screen.height - height)))
        return found if abs(x - place[0]) <= 1 and abs(y - place[1]) <= 1 else None
    try:
        return wait_for(f'the frame of "{name}" to be centred', centred, CHANGE_TIMEOUT)
    except TestFailure:
        found = window_named(game, name)
        raise TestFailure(f'the frame of "{name}" is at {found and display.frame(found)} '
                          f'on a {screen.width} x {screen.height} screen'
                          + (f", not centred over {over}" if over else "")) from None


def open_about_box(game):
    """"Tietoja" under "Ohje", reached from the open "Tiedosto" menu by keys."""
    window = game.screen.window
    game.display.click(window.x + 30, window.y + game.screen.menu_height // 2)
    wait_for('the "Tiedosto" menu', lambda: next(
        (w for w in game.windows() if w.override), None), CHANGE_TIMEOUT)
    game.display.tool("xdotool", "key", "Right", "Return")


def check_window_manager(program, folder, reader, scratch, log):
    """Both windows under openbox, on a screen that holds them and on one that does not."""
    for size in ("640x480", "320x200"):
        display = Display(scratch, size)
        game = None
        try:
            display.start_window_manager()
            game = Game(display, program, folder, reader, log)
            game.wait_main_window()
            window = check_frame(game, "VORMAT")
            game.screen = GameScreen(window, reader)
            if size == "320x200":
                # Larger than the screen: its corner, and so its menu, stay on it.
                expect(display.frame(window)[:2] == (0, 0),
                       f"the window's frame is at {display.frame(window)} on a 320 x 200 screen")
            open_about_box(game)
            # The box is the window's dialog: over it, wherever it is, and kept above it.
            box = check_frame(game, "Tietoja Vormasta", over=display.frame(window))
            transient = display.tool("xprop", "-id", str(box.id), "WM_TRANSIENT_FOR").split("#")[-1].strip()
            expect(transient.startswith("0x") and int(transient, 16) == window.id,
                   f"the about box is transient for {transient}, not the game's window {window.id:#x}")
            if size == "640x480":
                # A click on the game beside the box: the game is active, the box above it.
                display.click(window.x + 5, window.y + window.height - 5)
                wait_for("the game to be the active window", lambda: display.tool(
                    "xprop", "-root", "_NET_ACTIVE_WINDOW").split("#")[-1].strip() == f"{window.id:#x}",
                    CHANGE_TIMEOUT)
                order = display.tool("xprop", "-root", "_NET_CLIENT_LIST_STACKING").split("#")[-1]
                order = [int(v, 16) for v in order.split(",")]
                expect(order.index(box.id) > order.index(window.id), "a click on the game hid the about box behind it")
            print(f"openbox, {size}: both frames fixed and placed", flush=True)
        finally:
            if game is not None:
                game.kill()
            display.close()


def install(args, scratch):
    """The staged launcher the desktop entry names, the program and its sounds."""
    stage = os.path.join(scratch, "stage")
    run([args.cmake, "--install", args.build_dir, "--config", args.config],
        env=dict(os.environ, DESTDIR=stage), timeout=120)
    entries = glob.glob(os.path.join(stage, "**", "applications", "*.desktop"), recursive=True)
    expect(len(entries) == 1, f"one desktop entry expected, found {entries}")
    with open(entries[0], encoding="utf-8") as entry:
        keys = dict(line.rstrip("\n").split("=", 1) for line in entry if "=" in line)
    return stage + keys["Exec"], stage + args.program, stage + args.sounds, keys.get("StartupWMClass")


def main():
    # Stopped from outside (a CTest timeout), still clean up the display and the game.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped by SIGTERM"))
    parser = argparse.ArgumentParser(description=__doc__)
    for option in ("--cmake", "--build-dir", "--config", "--program", "--sounds", "--labelsheet"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="vormat-e2e.")
    display = None
    log_path = os.path.abspath("e2e-game.log")
    try:
        launcher, program, sounds, wm_class = install(args, scratch)
        display = Display(scratch)
        reader = NumberReader(display.player_env(), args.labelsheet, scratch)
        with open(log_path, "w") as log:
            judged = check_playing(display, launcher, scratch, wm_class, reader, log)
            check_missing_click_sound(display, program, sounds, scratch, reader, log)
            check_window_manager(program, sounds, reader, scratch, log)
        print(f"e2e ok: played to game over through {judged} judged level(s); "
              "missing click sound reported; frames right under openbox")
        return 0
    except Exception as failure:
        report_failure(failure)
        if display is not None and display.last_shot is not None:
            display.last_shot.save_png("e2e-failure.png")
            print(f"last screenshot: {os.path.abspath('e2e-failure.png')}; "
                  f"program output: {log_path}", file=sys.stderr)
        return 1
    finally:
        if display is not None:
            display.close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
