#!/usr/bin/env python3
"""A blind player's game, heard through the real screen reader: Orca runs in a desktop
session of its own (orcasession.py), speaking through speech-dispatcher and espeak-ng,
and the game is played with key presses alone. The player knows only what Orca
speaks.

In Finnish, with Orca started first: the title says how to start; the about box's
texts are all there in flat review; F10 and Enter start a game with the board focused;
then a game is played from "Uusi" to game over, every cell's value heard checked
against the tile the screen shows, every announcement against the rules, the four
counters read by flat review and by the board's S key, and after game over "where am
I" finds the menu, not the board. Every announcement's needed number is timed as
espeak-ng speaks it for Orca (speechtiming.py): a take's new sum within 1.0 s of the
utterance's start, a level end's new score within 1.0 s and its new target within
2.5 s. In English: the same start, the menus' names, a take and the counters, with no
Finnish word of the game's in them. And with Orca started after the game, as a player
switching the screen reader on: the game is heard.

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
from speechtiming import Voice  # noqa: E402
from xdisplay import Failure, expect, report_failure, wait_for  # noqa: E402

START_TIMEOUT = 60  # Orca and the game starting
HEARD_TIMEOUT = 10  # a key press and what Orca says of it
HIT, OVERSHOOT = 50, 25
# The player's bounds: the number a player waits for begins this soon after the
# utterance does, before the next key cuts it off.
SUM_WITHIN, SCORE_WITHIN, TARGET_WITHIN = 1.0, 1.0, 2.5
# Punctuation that Orca, at its default level, reads out by name.
READ_OUT = set(':;-()[]{}<>"\\|`~_')

# The cells in reading order along a snake, so that each is one arrow from the last.
SNAKE = [(0, 0), (1, 0), (2, 0), (2, 1), (1, 1), (0, 1), (0, 2), (1, 2), (2, 2)]
ARROWS = {(1, 0): "Right", (-1, 0): "Left", (0, 1): "Down", (0, -1): "Up"}

N = r"((?:miinus |minus )?\d+)"
FINNISH = {
    "hint": "Uusi peli F10 ja Enter.",
    "new game": re.compile(rf"Uusi peli, pisteet {N}, tavoite {N}, kenttä {N}\. Kohdalla (\d+|tyhjä)\."),
    "take": re.compile(rf"Summa {N}, jäljellä {N}\. (?:Alla (\d+)|Ruutu tyhjä)\."),
    "level": re.compile(rf"(Osui|Yli|Tyhjeni) {N}(?: tavoite {N}, kenttä {N}\. Kohdalla (\d+|tyhjä))?\."),
    "outcomes": {HIT: "Osui", -OVERSHOOT: "Yli", 0: "Tyhjeni"},
    "game over": "Peli päättyi. Uusi peli Enter.",
    "counters": re.compile(rf"Pisteet {N}, kenttä {N}, tavoite {N}, summa {N}\."),
    "cell": re.compile(r"(\d+|tyhjä), rivi (\d) sarake (\d)"),
    "edge": "Reuna.",
    "empty": "Tyhjä.",
    "first item": "Uusi",
    "about item": "Tietoja",
    "panel": [re.compile(rf"\bPisteet {N}\b"), re.compile(rf"\bKenttä {N}\b"), re.compile(rf"\bTavoite {N}\b"),
              re.compile(rf"\bSumma {N}\b")],
    "about": ["Vormat", "Koodaus, grafiikka ja äänet", "Vormat tiimi", "SELVÄ!",
              "Ohje. Yritä saada tavoitepistesumma klikkailemalla numeroituja vormia. Jos tavoite arvo ylittyy, "
              "pisteesi vähenevät ja kenelläkään ei ole enää hauskaa..."],
}
ENGLISH = {
    "hint": "New game F10 then Enter.",
    "new game": re.compile(rf"New game, score {N}, target {N}, level {N}\. Cursor on (\d+|empty)\."),
    "take": re.compile(rf"Sum {N}, {N} to go\. (?:Beneath (\d+)|Cell empty)\."),
    "level": re.compile(rf"(Hit|Over|Ran out) {N}(?: target {N}, level {N}\. Cursor on (\d+|empty))?\."),
    "outcomes": {HIT: "Hit", -OVERSHOOT: "Over", 0: "Ran out"},
    "game over": "Game over. New game Enter.",
    "counters": re.compile(rf"Score {N}, level {N}, target {N}, sum {N}\."),
    "cell": re.compile(r"(\d+|empty), row (\d) column (\d)"),
    "first item": "New",
}
# The game's own Finnish words, none of which an English player may hear.
FINNISH_WORDS = re.compile(r"\b(Tiedosto|Uusi|Lopeta|Ohje|Tietoja|Summa|Pisteet|Kenttä|Tavoite|rivi|sarake|"
                           r"tyhjä|Kohdalla|Pelilauta|KENTTÄ|TAVOITE|SUMMA)\b")


def number(text):
    """A number as the game speaks it, its minus as a word."""
    negative = text.startswith(("miinus ", "minus "))
    return -int(text.split()[-1]) if negative else int(text)


def is_echo(text):
    """Orca's echo of a key pressed, such as "left alt ", ends in a space."""
    return text.endswith(" ")


class Player:
    """Presses keys and listens: each press waits for what Orca says of it."""

    def __init__(self, session, game, words):
        self.session = session
        self.game = game
        self.words = words
        self.voice = Voice()
        self.screen = None
        self.score = self.target = self.sum = self.level = 0  # as heard
        self.focus = (0, 0)  # the cell the board's focus is on, as (column, row)
        self.cells = {}  # what was last heard of each cell: its top value, 0 when empty
        self.latencies = []  # seconds from a key press to its announcement
        self.onsets = {"sum": [], "score": [], "target": []}  # seconds into the announcement
        self.heard = []

    def press(self, key, what, test, settings=False):
        """Presses key and returns the first utterance after it for which test(text)
        holds (a match, or True), with its speech settings once Orca has written them
        (where settings is asked for)."""
        mark = self.session.speech.count()
        self.session.display.tool("xdotool", "key", key)
        pressed = time.monotonic()

        def heard():
            expect(self.game.poll() is None, f"the game ended with status {self.game.returncode}")
            for at, text, rate, language in self.session.speech.spoken_with_settings_since(mark):
                if not is_echo(text) and (found := test(text)):
                    return (at, text, rate, language, found) if rate is not None or not settings else None
            return None
        try:
            at, text, rate, language, found = wait_for(f"Orca to speak {what} after {key}", heard, HEARD_TIMEOUT)
        except Failure:
            said = [text for _, text in self.session.speech.spoken_since(mark)]
            raise Failure(f"after {key}, Orca did not speak {what}; it said {said}") from None
        self.heard.append(text)
        print(f"{key:>7}: {text}", flush=True)
        expect(not READ_OUT & set(text), f"Orca would read punctuation out by name in {text!r}")
        return text, found, at - pressed, rate, language

    def announcement(self, key, what, pattern):
        """The game's announcement of what key did, matched by pattern; the seconds
        from the key to it are kept."""
        text, found, took, rate, language = self.press(
            key, what, lambda t: pattern.search(t) if hasattr(pattern, "search") else pattern in t, settings=True)
        self.latencies.append(took)
        return text, found, rate, language

    def onset(self, text, found, group, rate, language):
        """Seconds from the utterance's start to the word that begins group, as espeak-ng
        speaks it at the rate and in the language Orca asked for."""
        return self.voice.onset_at(text, found.start(group), language, rate)

    def hear_cell(self, text, cell):
        found = self.words["cell"].search(text)
        expect(found and (int(found[3]) - 1, int(found[2]) - 1) == cell, f"cell {cell} named as {text!r}")
        self.cells[cell] = 0 if not found[1].isdigit() else int(found[1])
        expect(text.startswith(found[1]), f"a cell's name leads with its value: {text!r}")
        self.check_on_screen(cell)

    def move_to(self, cell):
        """Arrows from the focus to cell, hearing each cell reached."""
        while self.focus != cell:
            step = ((cell[0] > self.focus[0]) - (cell[0] < self.focus[0]), 0) if cell[0] != self.focus[0] \
                else (0, (cell[1] > self.focus[1]) - (cell[1] < self.focus[1]))
            reached = (self.focus[0] + step[0], self.focus[1] + step[1])
            pattern = self.words["cell"]
            text, _, _, _, _ = self.press(ARROWS[step], f"cell {reached}", lambda t, p=pattern, r=reached: (
                (m := p.search(t)) and (int(m[3]) - 1, int(m[2]) - 1) == r))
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

    def new_game(self):
        """F10 opens Tiedosto at Uusi, Enter starts: the board has the focus at once,
        and the announcement gives the score, the target, the level and the cursor's cell."""
        self.press("F10", "the first menu's first item", lambda t: t.startswith(self.words["first item"]))
        self.start_from_menu()

    def start_from_menu(self):
        """Enter on "Uusi": the board's focused cell is heard without a Tab, then the new game."""
        mark = self.session.speech.count()
        _, found, _, _ = self.announcement("Return", "the new game", self.words["new game"])
        cells = [m for _, t in self.session.speech.spoken_since(mark) if (m := self.words["cell"].search(t))]
        expect(cells, "after Uusi the board's cell should be heard as it takes the focus")
        self.score, self.target, self.level = number(found[1]), number(found[2]), number(found[3])
        expect(self.score == 10 and self.level == 1 and self.target % 5 == 0 and 0 <= self.target <= 125,
               f'"Uusi" should start at score 10, level 1, with a target of five per block: {found[0]}')
        self.sum = 0
        # The focus stays on the cell where the last game left it.
        self.focus = (int(cells[-1][3]) - 1, int(cells[-1][2]) - 1)
        self.cells = {self.focus: 0 if not found[4].isdigit() else int(found[4])}
        self.check_on_screen(self.focus)

    def take(self):
        """Space on the focused cell: the announcement, checked against the rules and
        what was heard before. Returns the level end's match where the take ended the
        level: met, passed, or the blocks run out (which only the game knows, as the
        blocks beneath the tops are hidden)."""
        value = self.cells[self.focus]
        total = self.sum + value
        either = re.compile(self.words["take"].pattern + "|" + self.words["level"].pattern)
        text, _, rate, language = self.announcement("space", "the take", either)
        if total < self.target and (found := self.words["take"].search(text)):
            expect(number(found[1]) == total and number(found[2]) == self.target - total,
                   f"took {value} at sum {self.sum}, target {self.target}, and heard {text}")
            self.onsets["sum"].append(self.onset(text, found, 1, rate, language))
            self.sum = total
            self.cells[self.focus] = int(found[3]) if found[3] else 0
            self.check_on_screen(self.focus)
            return None
        found = self.words["level"].search(text)
        expect(found, f"took {value} at sum {self.sum}, target {self.target}, and heard {text}")
        points = HIT if total == self.target else -OVERSHOOT if total > self.target else 0
        expect(found[1] == self.words["outcomes"][points],
               f"{total} of {self.target}: heard {text}")
        expect(number(found[2]) == self.score + points, f"the score {self.score} {points:+}, heard {text}")
        self.onsets["score"].append(self.onset(text, found, 2, rate, language))
        self.score += points
        if self.score < 1:
            expect(found[3] is None and self.words["game over"] in text,
                   f"game over should say so and how to start again: {text}")
            return found
        expect(number(found[4]) == self.level + 1 and number(found[3]) % 5 == 0,
               f"the level's end should give the next level and its target: {text}")
        self.onsets["target"].append(self.onset(text, found, 3, rate, language))
        self.target, self.level, self.sum = number(found[3]), number(found[4]), 0
        # The new level's cell under the cursor, as the screen shows it.
        self.cells = {self.focus: 0 if not found[5].isdigit() else int(found[5])}
        self.check_on_screen(self.focus)
        return found

    def flat_review(self):
        """Every line of the window's flat review, top to bottom: KP_8 reads the line
        the review is on, KP_7 goes up and KP_9 down, as many lines as Orca says it
        has clustered the window into."""
        mark = self.session.speech.count()
        self.press("KP_Up", "the flat review's line", lambda t: True)
        lines = self.session.speech.lines_since(mark)
        count = next((int(m[1]) for line in lines if (m := re.search(r"FLAT REVIEW: Zones clustered into (\d+)", line))),
                     None)
        current = next((int(m[1]) for line in lines if (m := re.search(r"FLAT REVIEW: On line (\d+)", line))), 0)
        found = [line.split(" - ", 1)[-1] for line in lines if "on-screen objects found" in line]
        expect(count, f"flat review found nothing to read: {found}")
        for _ in range(current):
            self.press("KP_Home", "the line above", lambda t: True)
        read = [self.press("KP_Up", "the first line", lambda t: True)[0]]
        for _ in range(count - 1):
            read.append(self.press("KP_Prior", "the next line", lambda t: True)[0])
        return read

    def where_am_i(self):
        return self.press("KP_Enter", "where the focus is", lambda t: True)[0]

    def check_counters(self):
        """The four counters, current, by flat review and by the board's S key."""
        lines = self.flat_review()
        heard = []
        for pattern in self.words["panel"]:
            found = [m for line in lines if (m := pattern.search(line))]
            expect(found, f"flat review did not read {pattern.pattern}: {lines}")
            heard.append(number(found[0][1]))
        expect(heard == [self.score, self.level, self.target, self.sum],
               f"flat review read the counters as {heard}, not {[self.score, self.level, self.target, self.sum]}")
        _, found, _, _ = self.announcement("s", "the counters", self.words["counters"])
        expect([number(found[i]) for i in range(1, 5)] == heard, f"S read {found[0]}, flat review {heard}")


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
    player.new_game()
    # At the top edge and on an empty cell the keys answer in a word.
    player.announcement("Up", "the edge", player.words["edge"])
    player.read_board()
    empty = next((cell for cell, value in player.cells.items() if value == 0), None)
    if empty is not None:
        player.move_to(empty)
        player.announcement("space", "the empty cell", player.words["empty"])
    judged = met = games = 0
    counted = False
    for _ in range(600):
        room = player.target - player.sum
        cell = choose(player.cells, room, aim_to_miss=met > 0)
        if cell is None or (not met and player.cells[cell] > room):
            games += 1
            expect(games <= 20, "no level met in 20 games")
            player.new_game()
            player.read_board()
            continue
        player.move_to(cell)
        ended = player.take()
        if not counted and ended is None:
            player.check_counters()
            counted = True
        if ended is None:
            continue
        judged += 1
        judged -= ended[1] == player.words["outcomes"][0]
        met += ended[1] == player.words["outcomes"][HIT]
        if player.score < 1:
            expect(met > 0, "the game ended before a level was met")
            return judged, met
        player.read_board()
    raise Failure("the game did not end within 600 takes")


def start_game(session, program):
    # The program beside its sounds, as in the build, with the session's bus and
    # nothing forced: it finds accessibility on because Orca turned it on.
    game = session.spawn([program], "game.log", cwd=os.path.dirname(program),
                         env=dict(session.env, QT_QPA_PLATFORM="xcb"))
    window = wait_for('the window "VORMAT"', lambda: next(
        (w for w in session.display.windows(game.pid) if w.name == "VORMAT" and not w.override), None),
        START_TIMEOUT)
    return game, window


def wait_heard(session, what, text, mark=0):
    wait_for(f"Orca to say {what}", lambda: any(text in t for _, t in session.speech.spoken_since(mark)),
             START_TIMEOUT)


def quit_game(player):
    player.press("F10", "the first menu", lambda t: t.startswith(player.words["first item"]))
    player.press("Down", "the second item", lambda t: True)
    player.session.display.tool("xdotool", "key", "Return")
    try:
        status = player.game.wait(HEARD_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure('"Lopeta" did not end the game') from None
    expect(status == 0, f'"Lopeta" ended the game with status {status}')


def finnish_game(program):
    """Orca first, in Finnish: the title, the about box, a whole game, game over."""
    session = Session("fi_FI.UTF-8")
    try:
        print("Orca says:", [text for _, text in session.start()], flush=True)
        game, window = start_game(session, program)
        player = Player(session, game, FINNISH)
        player.screen = GameScreen(window, None)
        # The window says how to start, where the title picture says nothing.
        wait_heard(session, "how to start", FINNISH["hint"])

        # The about box, every text of it by flat review; its button closes it.
        player.press("F10", "the first menu", lambda t: t.startswith(FINNISH["first item"]))
        player.press("Right", "the help menu's item", lambda t: t.startswith(FINNISH["about item"]))
        player.press("Return", "the about box", lambda t: "SELVÄ!" in t)
        lines = player.flat_review()
        for text in FINNISH["about"]:
            expect(text in lines, f"the about box's flat review did not read {text!r}: {lines}")
        player.press("Return", "the game's window again", lambda t: FINNISH["hint"] in t)

        judged, met = play(player)
        # Game over: the menu is open at Uusi, and nothing of the board is left.
        here = player.where_am_i()
        expect(FINNISH["first item"] in here and not FINNISH["cell"].search(here) and "Pelilauta" not in here,
               f'"where am I" after game over should find the menu, not the board: {here}')
        player.start_from_menu()
        quit_game(player)
        return player, judged, met
    except Exception:
        keep_logs(session, "fi")
        raise
    finally:
        session.close()


def english_game(program):
    """Orca first, in English: what it says of the game's texts is English."""
    session = Session("en_US.UTF-8")
    try:
        session.start()
        game, window = start_game(session, program)
        player = Player(session, game, ENGLISH)
        player.screen = GameScreen(window, None)
        wait_heard(session, "how to start", ENGLISH["hint"])
        player.press("F10", "the first menu", lambda t: t.startswith(ENGLISH["first item"]))
        player.press("Left", "the help menu's item", lambda t: t.startswith("About"))
        player.press("Escape", "the menu bar", lambda t: t.startswith("Help"))
        session.display.tool("xdotool", "key", "Escape")  # out of the menu bar, silently
        player.new_game()
        player.read_board()
        cell = next((c for c, v in player.cells.items() if v and v < player.target), None)
        expect(cell is not None, "no block below the target on the first level")
        player.move_to(cell)
        player.take()
        player.announcement("s", "the counters", ENGLISH["counters"])
        heard = [text for _, text in session.speech.spoken_since(0)]
        finnish = [text for text in heard if FINNISH_WORDS.search(text)]
        expect(not finnish, f"an English player heard the game's Finnish: {finnish}")
        quit_game(player)
        return player
    except Exception:
        keep_logs(session, "en")
        raise
    finally:
        session.close()


def late_screen_reader(program):
    """The game first, on a desktop whose accessibility bus runs; then the player
    switches Orca on: the game is heard."""
    session = Session("fi_FI.UTF-8")
    try:
        session.start_desktop()
        game, window = start_game(session, program)
        # The game has started up and shown its title before the screen reader starts.
        wait_for("the game's first frame", lambda: session.display.windows(game.pid), START_TIMEOUT)
        session.start_orca()
        player = Player(session, game, FINNISH)
        player.screen = GameScreen(window, None)
        player.new_game()
        player.read_board()
        cell = next((c for c, v in player.cells.items() if v and v < player.target), None)
        expect(cell is not None, "no block below the target on the first level")
        player.move_to(cell)
        player.take()
        quit_game(player)
        return player
    except Exception:
        keep_logs(session, "late")
        raise
    finally:
        session.close()


def keep_logs(session, name):
    with open(f"screenreader-orca-{name}.log", "w") as log:
        log.write(session.speech.text() if session.speech else "")
    print(f"Orca's debug output: {os.path.abspath(f'screenreader-orca-{name}.log')}; the game's output:\n"
          + session.log("game.log"), file=sys.stderr)
    if session.display.last_shot is not None:
        session.display.last_shot.save_png(f"screenreader-failure-{name}.png")


def report(name, values, bound=None):
    if not values:
        return f"{name}: none"
    text = f"{name} {statistics.median(values):.2f} s median, {max(values):.2f} s at most, of {len(values)}"
    return text + (f" (bound {bound} s)" if bound else "")


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped by SIGTERM"))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    if not shutil.which("orca"):
        print("Orca is not installed: skipped")
        return 77
    try:
        player, judged, met = finnish_game(args.program)
        onsets = player.onsets
        print(f"Finnish: {len(player.heard)} utterances heard, {judged} level(s) judged, {met} met, game over; "
              f"announcements {statistics.median(player.latencies) * 1000:.0f} ms after the key (median), "
              f"{max(player.latencies) * 1000:.0f} ms at most")
        print("  into the announcement: " + "; ".join([
            report("new sum", onsets["sum"], SUM_WITHIN), report("new score", onsets["score"], SCORE_WITHIN),
            report("new target", onsets["target"], TARGET_WITHIN)]), flush=True)
        for kind, bound in (("sum", SUM_WITHIN), ("score", SCORE_WITHIN), ("target", TARGET_WITHIN)):
            late = [seconds for seconds in onsets[kind] if seconds > bound]
            expect(not late, f"the new {kind} began {late} s into its announcement, past {bound} s")
        english = english_game(args.program)
        print("English: " + "; ".join([report("new sum", english.onsets["sum"])]), flush=True)
        late_screen_reader(args.program)
        print("screen reader ok: Finnish, English, and Orca started after the game")
        return 0
    except OrcaBusy:
        print("Another Orca runs as this user, and Orca starts only as a user's one screen reader: skipped")
        return 77
    except Exception as failure:
        report_failure(failure)
        return 1


if __name__ == "__main__":
    sys.exit(main())
