"""A private X display for the end-to-end tests and the benchmarks: an Xvfb server
on a free display number, real pointer and key events through xdotool (XTEST),
screenshots through ImageMagick's import, windows found through xdotool and
xwininfo, and text read off the screen by tesseract. Every wait is bounded.

Scripts import it by putting this folder's parent, tools/, on sys.path."""

from .display import Display, Window
from .shot import Shot
from .steps import Failure, expect, report_failure, run, stop, wait_for

__all__ = ["Display", "Failure", "Shot", "Window", "expect", "report_failure", "run", "stop", "wait_for"]
