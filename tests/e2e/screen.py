"""What the game's main window shows, read from a screenshot: whether the board and
the score panel are shown, the value of the tile on top of each cell by its tint,
and the numbers of the score panel by comparison with renderings of the labels."""

import functools
import os

from xdisplay import Failure as TestFailure, expect, run

CLIENT = (367, 241)
BOARD = (18, 18)   # Panel1 in the client area; cells at 64 * c + 8 within it, 60 x 60
PANEL = (248, 8)   # Panel2 in the client area
GREEN, GREY = (0, 128, 0), (128, 128, 128)
CELLS = 9

# The score panel's number labels: place and size within the panel, font pixels, colour.
LABELS = {
    "score": (8, 8, 89, 33, 24, "#800000"),
    "level": (16, 88, 73, 24, 19, "#ffffff"),
    "target": (15, 138, 74, 25, 19, "#ffffff"),
    "sum": (15, 184, 74, 27, 19, "#ffffff"),
}
VALUES = range(-99, 301)

# Each tile is marble in shades of its tint, from black up to white; an empty cell
# shows the board's green.
TINTS = {1: (189, 189, 189), 3: (206, 222, 206), 5: (214, 189, 231),
         7: (255, 189, 181), 9: (255, 231, 189), 0: GREEN}
BLACK, WHITE = (0, 0, 0), (255, 255, 255)

# Spots that only the board's green background can cover (the gaps between cells),
# and spots of the score panel that no label covers.
BOARD_GAPS = [(4, 4), (70, 100), (134, 30), (100, 134), (200, 200)]
PANEL_BARE = [(4, 50), (52, 55), (98, 150), (4, 215)]


def segment_distance(p, a, b):
    """Squared distance from colour p to the line of colours from a to b."""
    ab = [y - x for x, y in zip(a, b)]
    t = sum(d * (q - x) for d, q, x in zip(ab, p, a)) / sum(d * d for d in ab)
    t = min(1.0, max(0.0, t))
    return sum((x + t * d - q) ** 2 for x, d, q in zip(a, ab, p))


@functools.lru_cache(maxsize=None)
def tint_of(pixel):
    """The tint whose ramp (black, tint, white) passes nearest, or None when two come close."""
    ranked = sorted((min(segment_distance(pixel, BLACK, tint), segment_distance(pixel, tint, WHITE)),
                     value) for value, tint in TINTS.items())
    return ranked[0][1] if ranked[1][0] - ranked[0][0] >= 100 else None


class View:
    def __init__(self, board_shown, panel_shown, cells, numbers):
        self.board_shown, self.panel_shown, self.cells = board_shown, panel_shown, cells
        self.score = numbers.get("score")
        self.level = numbers.get("level")
        self.target = numbers.get("target")
        self.sum = numbers.get("sum")

    def __str__(self):
        return (f"board {'shown' if self.board_shown else 'hidden'} {self.cells}, panel "
                f"{'shown' if self.panel_shown else 'hidden'}: score {self.score}, "
                f"level {self.level}, target {self.target}, sum {self.sum}")


class NumberReader:
    """Tells which number a label shows, by comparison with the same label drawn for
    every value in VALUES by the labelsheet program on the same display."""

    def __init__(self, env, labelsheet, workdir):
        self.sheets = {}
        for name, (_, _, width, height, pixels, colour) in LABELS.items():
            path = os.path.join(workdir, name + ".sheet")
            run([labelsheet, path, str(width), str(height), str(pixels), colour,
                 str(VALUES.start), str(VALUES.stop - 1)], env=env, timeout=120)
            with open(path, "rb") as sheet:
                data = sheet.read()
            size = width * height
            expect(len(data) == size * len(VALUES), f"labelsheet wrote a short {name} sheet")
            self.sheets[name] = {data[i * size:(i + 1) * size]: value
                                 for i, value in enumerate(VALUES)}

    def read(self, name, pixels):
        sheet = self.sheets[name]
        if pixels in sheet:
            return sheet[pixels]
        # Not drawn exactly alike: take the nearest rendering if it is near and unrivalled.
        ranked = sorted((sum(abs(a - b) for a, b in zip(pixels, drawn)), value)
                        for drawn, value in sheet.items())
        (best, value), (second, _) = ranked[0], ranked[1]
        if best <= 2 * len(pixels) and best * 3 <= second:
            return value
        raise TestFailure(f"cannot read the {name} label: nearest {value} is {best} off, "
                          f"next {second} off")


class GameScreen:
    """The main window: a menu bar of measured height above a 367 x 241 client area."""

    def __init__(self, window, reader):
        self.window = window
        self.reader = reader
        self.menu_height = window.height - CLIENT[1]
        expect(0 < self.menu_height < 60, f"no room for a menu bar in {window}")
        self.origin = (window.x, window.y + self.menu_height)

    def at(self, x, y, within=(0, 0)):
        return self.origin[0] + within[0] + x, self.origin[1] + within[1] + y

    def client_pixels(self, shot):
        return shot.region(*self.origin, *CLIENT)

    def cell_centre(self, cell):
        column, row = cell % 3, cell // 3
        return self.at(64 * column + 38, 64 * row + 38, BOARD)

    def shows_title(self, shot):
        """Whether the client area shows only greys, and many of them."""
        pixels = shot.region(*self.origin, *CLIENT)
        colours = {pixels[i:i + 3] for i in range(0, len(pixels), 3 * 7)}
        return len(colours) >= 8 and all(c[0] == c[1] == c[2] for c in colours)

    def board_edges_in_place(self, shot):
        """The green of the board starts two pixels (the bevel) inside (18, 18) and ends
        two pixels inside its 209 x 205 size, on all four sides."""
        inside = [(2, 82), (82, 2), (206, 82), (82, 202)]
        outside = [(1, 82), (82, 1), (207, 82), (82, 203)]
        return (all(shot.pixel(*self.at(x, y, BOARD)) == GREEN for x, y in inside)
                and all(shot.pixel(*self.at(x, y, BOARD)) != GREEN for x, y in outside))

    def read(self, shot):
        board = all(shot.pixel(*self.at(x, y, BOARD)) == GREEN for x, y in BOARD_GAPS)
        panel = all(shot.pixel(*self.at(x, y, PANEL)) == GREY for x, y in PANEL_BARE)
        cells = [self.cell_value(shot, cell) for cell in range(CELLS)] if board else None
        numbers = {}
        if panel:
            for name, (x, y, width, height, _, _) in LABELS.items():
                numbers[name] = self.reader.read(name, shot.green(*self.at(x, y, PANEL), width, height))
        return View(board, panel, cells, numbers)

    def cell_value(self, shot, cell):
        """The value whose tint most sampled pixels of the cell have; 0 for an empty cell."""
        column, row = cell % 3, cell // 3
        left, top = self.at(64 * column + 8, 64 * row + 8, BOARD)
        votes = {}
        for y in range(top + 1, top + 57, 2):
            for x in range(left + 1, left + 57, 2):
                value = tint_of(shot.pixel(x, y))
                if value is not None:
                    votes[value] = votes.get(value, 0) + 1
        value, count = max(votes.items(), key=lambda item: item[1], default=(None, 0))
        if count < 100 or count < 0.9 * sum(votes.values()):
            raise TestFailure(f"cell {cell} shows no clear tint: {votes}")
        return value
