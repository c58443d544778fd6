#!/usr/bin/env python3
"""A blind player's game, heard through the real screen reader: Orca runs in a desktop
session of its own (orcasession.py) and the game is played with key presses alone,
from "Uusi" through a level to game over. The player knows only what Orca speaks:
the cells' values as the arrow keys reach them, and after each take the sentence the
game announces. Every number heard is checked against the rules (what was taken, the
sum, the target, the points and the score), and every cell's value heard against
the tile the screen shows there, so that no value a screen reader gives is stale.

Exits 77 (skipped) where Orca is not installed."""

import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from orcasession import OrcaBusy, Session  # noqa: E402
from screen import GameScreen  # noqa: E402
from xdisplay import Failure, expect, report_failure, wait_for  # noqa: E402

START_TIMEOUT = 60  # Orca and the game starting, generous for sanitizer builds
HEARD_TIMEOUT = 10  # a key press and what Orca says of it
NUMBER = re.compile(r"-?\d+")
HIT, OVERSHOOT = 50, 25

# The cells in reading order along a snake, so that each is one arrow from the last.
SNAKE = [(0, 0), (1, 0), (2, 0), (2, 1), (1, 1), (0, 1), (0, 2), (1, 2), (2, 2)]
ARROWS = {(1, 0): "Right", (-1, 0): "Left", (0, 1): "Down", (0, -1): "Up"}


def numbers(text):
    return [int(n) for n in NUMBER.findall(text)]


def is_echo(text):
    """Orca's echo of a key pressed, such as "left alt ", ends in a space."""
    return text.endswith(" ")


class Player:
    """Presses keys and listens: each press waits for what Orca says of it."""

    def __init__(self, session, game):
        self.session = session
        self.game = game
        self.screen = None
        self.score = self.target = self.sum = 0  # as heard
        self.focus = None  # the cell the board's focus is on, as (column, row)
        self.cells = {}  # what was last heard of each cell: its top value, 0 when empty
        self.latencies = []  # seconds from a take's key press to its announcement
        self.heard = []  # every utterance with a number in it, for the report

    def press(self, key, what, test):
        """Presses key and returns the first utterance after it for which test(numbers)
        holds, with the seconds it took."""
        mark = self.session.speech.count()
        self.session.display.tool("xdotool", "key", key)
        pressed = time.monotonic()

        def heard():
            expect(self.game.poll() is None, f"the game ended with status {self.game.returncode}")
            for at, text in self.session.speech.spoken_since(mark):
                if not is_echo(text) and test(numbers(text)):
                    return at, text
            return None
        try:
            at, text = wait_for(f"Orca to speak {what} after {key}", heard, HEARD_TIMEOUT)
        except Failure:
            said = [text for _, text in self.session.speech.spoken_since(mark)]
            raise Failure(f"after {key}, Orca did not speak {what}; it said {said}") from None
        self.heard.append(text)
        print(f"{key:>6}: {text}", flush=True)
        return text, at - pressed

    def menu(self, item):
        """Tiedosto's item 0 (Uusi) or 1 (Lopeta), by Alt and the arrow keys."""
        self.press("alt", "the menu bar", lambda n: True)
        for _ in range(item + 1):
            self.press("Down", "a menu item", lambda n: True)

    def new_game(self):
        self.menu(0)
        text, took = self.press("Return", "the new game", lambda n: len(n) == 2)
        score, target = numbers(text)
        expect(score == 10 and target % 5 == 0 and 0 <= target <= 125,
               f'"Uusi" should start at score 10 with a target of five per block: {text}')
        self.latencies.append(took)
        self.cells = {}
        return score, target

    def hear_cell(self, text, cell):
        heard = numbers(text)
        self.cells[cell] = heard[2] if len(heard) == 3 else 0
        self.check_on_screen(cell)

    def move_to(self, cell):
        """Arrows from the focus to cell, hearing each cell reached."""
        while self.focus != cell:
            step = ((cell[0] > self.focus[0]) - (cell[0] < self.focus[0]), 0) if cell[0] != self.focus[0] \
                else (0, (cell[1] > self.focus[1]) - (cell[1] < self.focus[1]))
            reached = (self.focus[0] + step[0], self.focus[1] + step[1])
            place = [reached[1] + 1, reached[0] + 1]  # spoken as row, then column
            text, _ = self.press(ARROWS[step], f"cell {place}", lambda n, p=place: n[:2] == p and len(n) <= 3)
            self.focus = reached
            self.hear_cell(text, reached)

    def read_board(self):
        """Every cell heard anew, along the snake; the focus's own cell by a step away and back."""
        self.cells = {}
        for cell in SNAKE:
            if cell == self.focus and cell not in self.cells:
                self.move_to((1, cell[1]) if cell[0] != 1 else (0, cell[1]))
            self.move_to(cell)

    def check_on_screen(self, cell):
        """The tile the screen shows in cell is the value last heard there: the screen
        reader's view is not stale. Polled, as the window may not have drawn it yet."""
        index = cell[1] * 3 + cell[0]
        heard = self.cells[cell]

        def shown():
            shot = self.session.display.shot()
            return self.screen.cell_value(shot, index) == heard
        try:
            wait_for(f"the screen to show {heard} in cell {cell}", shown, HEARD_TIMEOUT)
        except Failure:
            shot = self.session.display.last_shot
            raise Failure(f"Orca says {heard or 'empty'} for cell {cell}, the screen shows "
                          f"{self.screen.cell_value(shot, index)}") from None

    def take(self):
        """Space on the focused cell: the announcement, checked against the rules and
        what was heard before. Returns its numbers after the take's own three."""
        value = self.cells[self.focus]
        text, took = self.press("space", "the take", lambda n: len(n) >= 3)
        self.latencies.append(took)
        heard = numbers(text)
        expect(heard[:3] == [value, self.sum + value, self.target],
               f"took {value} at sum {self.sum}, target {self.target}, and heard {text}")
        return heard[3:]


def choose(cells, room, aim_to_miss):
    """The cell to take: as the end-to-end test chooses, from what was heard."""
    shown = [(value, cell) for cell, value in cells.items() if value]
    if not shown:
        return None
    if aim_to_miss:
        over = [pair for pair in shown if pair[0] > room]
        safe = [pair for pair in shown if pair[0] != room]
        return max(over or safe or shown)[1]
    hits = [pair for pair in shown if pair[0] == room]
    under = [pair for pair in shown if pair[0] < room]
    return (hits[0] if hits else max(under) if under else min(shown))[1]


def play(player):
    """From "Uusi" to game over: levels aimed at the target until one is met, starting
    a new game where only a block that would pass it is in view; then past it. Returns
    the number of levels judged and met."""
    player.score, player.target = player.new_game()
    player.sum = 0
    text, _ = player.press("Tab", "the first cell", lambda n: n[:2] == [1, 1] and len(n) <= 3)
    player.focus = (0, 0)
    player.hear_cell(text, (0, 0))
    player.read_board()
    judged = met = games = 0
    for _ in range(600):
        room = player.target - player.sum
        cell = choose(player.cells, room, aim_to_miss=met > 0)
        # Every block in play taken and the sum still short, or a level not met yet
        # that only a pass would end: a new game. About half of all games can be met
        # this way, so twenty without one is a fault, not bad luck.
        if cell is None or (not met and player.cells[cell] > room):
            games += 1
            expect(games <= 20, "no level met in 20 games")
            player.score, player.target = player.new_game()
            player.sum = 0
            player.read_board()
            continue
        player.move_to(cell)
        value = player.cells[cell]
        rest = player.take()
        total = player.sum + value
        if total < player.target:
            # What the take uncovered in the cell, or nothing where it is empty now.
            expect(len(rest) <= 1, f"a take that leaves the level going says only what it uncovered: {rest}")
            player.cells[cell] = rest[0] if rest else 0
            player.check_on_screen(cell)
            player.sum = total
            continue
        judged += 1
        points = HIT if total == player.target else OVERSHOOT
        met += points == HIT
        score = player.score + (points if points == HIT else -points)
        if score < 1:
            expect(rest == [points, score, score], f"game over should say {points}, then the score {score} "
                   f"twice (the level's end and the game's): {rest}")
            expect(met > 0, "the game ended before a level was met")
            return judged, met
        expect(len(rest) == 3 and rest[:2] == [points, score] and rest[2] % 5 == 0,
               f"the level's end should say {points} points, the score {score} and the new target: {rest}")
        player.score, player.target, player.sum = score, rest[2], 0
        player.read_board()
    raise Failure("the game did not end within 600 takes")


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped by SIGTERM"))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    if not shutil.which("orca"):
        print("Orca is not installed: skipped")
        return 77

    session = Session()
    try:
        print("Orca says:", [text for _, text in session.start()], flush=True)
        # The program beside its sounds, as in the build, with the session's bus and
        # nothing forced: it finds accessibility on because Orca turned it on.
        game = session.spawn([args.program], "game.log", cwd=os.path.dirname(args.program),
                             env=dict(session.env, QT_QPA_PLATFORM="xcb"))
        window = wait_for('the window "VORMAT"', lambda: next(
            (w for w in session.display.windows(game.pid) if w.name == "VORMAT" and not w.override), None),
            START_TIMEOUT)
        player = Player(session, game)
        player.screen = GameScreen(window, None)
        # Orca reads the window once it has the focus.
        wait_for("Orca to read the game's window", lambda: any(
            "VORMAT" in text for _, text in session.speech.spoken_since(0)), START_TIMEOUT)

        judged, met = play(player)
        player.new_game()
        player.menu(1)
        session.display.tool("xdotool", "key", "Return")
        try:
            status = game.wait(HEARD_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure('"Lopeta" did not end the game') from None
        expect(status == 0, f'"Lopeta" ended the game with status {status}')
        print(f"screen reader ok: {len(player.heard)} utterances heard, {judged} level(s) judged, {met} met, game over; "
              f"announcements heard {statistics.median(player.latencies) * 1000:.0f} ms after the key "
              f"(median), {max(player.latencies) * 1000:.0f} ms at most, of {len(player.latencies)}")
        return 0
    except OrcaBusy:
        print("Another Orca runs as this user, and Orca starts only as a user's one screen reader: skipped")
        return 77
    except Exception as failure:
        report_failure(failure)
        with open("screenreader-orca.log", "w") as log:
            log.write(session.speech.text() if session.speech else "")
        print(f"Orca's debug output: {os.path.abspath('screenreader-orca.log')}; the game's output:\n"
              + session.log("game.log"), file=sys.stderr)
        if session.display.last_shot is not None:
            session.display.last_shot.save_png("screenreader-failure.png")
        return 1
    finally:
        session.close()


if __name__ == "__main__":
    sys.exit(main())
