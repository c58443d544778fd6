#!/usr/bin/env python3
"""The game on the desktops players have: GNOME's compositor (gnome-shell, Wayland
with XWayland, on one monitor or two) and KDE's (KWin on X11 and on Wayland), each started headless
here as a session starts it, with nothing set that a player's session does not set.
The compositor's own answer decides: gnome-shell's Meta.Window through its Eval call,
KWin's windows through its scripting, and the X11 window properties. Both windows
must have the desktop's own title bar without maximise or minimise, the main window
centred on its monitor and matched to the desktop entry, the about box transient for
it, centred over it on its monitor, above it even when the game is clicked, and
gone with it when its close button ends the program.
Exits 77 (skipped) where the compositor is not installed."""

import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from xdisplay import Failure, expect, report_failure, run, stop, wait_for  # noqa: E402
from xdisplay.session import GnomeShell, KWinWayland, KWinX11, Session, installed, kwin_script  # noqa: E402

MAIN, ABOUT = "VORMAT", "Tietoja Vormasta"
WINDOW_TIMEOUT = 30  # start-up, generous for a loaded machine
CHANGE_TIMEOUT = 10
CLOSE_HANG = 10  # a hang, not a speed
PLACE_SLACK = 8  # pixels a desktop's own centring may differ by
OK_BUTTON = (111 + 75 // 2, 164 + 25 // 2)  # the centre of "SELVÄ!" in the box's client area
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def centred_within(frame, room):
    """How far a frame lies from the centre of room, as (dx, dy)."""
    x, y, width, height = frame
    rx, ry, rwidth, rheight = room
    return (x + width / 2 - (rx + rwidth / 2), y + height / 2 - (ry + rheight / 2))


def expect_centred(what, place):
    """place() gives a frame and the room it should be centred in. The window is
    centred again once its window manager has framed it, so it is given the time that
    takes."""
    last = {}

    def centred():
        frame, room = last["frame"], last["room"] = place()
        dx, dy = last["offset"] = centred_within(frame, room)
        return abs(dx) <= PLACE_SLACK and abs(dy) <= PLACE_SLACK
    try:
        wait_for(f"{what} to be centred", centred, CHANGE_TIMEOUT)
    except Failure:
        pass
    dx, dy = last["offset"]
    print(f"{what}: frame {last['frame']}, {dx:+.1f}, {dy:+.1f} px from the centre of {last['room']}", flush=True)
    expect(abs(dx) <= PLACE_SLACK and abs(dy) <= PLACE_SLACK,
           f"{what} is {dx:+.1f}, {dy:+.1f} px off centre: frame {last['frame']} in {last['room']}")


def x11_property(env, window, name, numbers=False):
    """The value of one X11 property of a window (an id such as 0x400006), or None."""
    args = ["xprop", "-id", str(window)] + (["32c"] if numbers else []) + [name]
    line = run(args, env=env, timeout=60).strip()
    # NAME(TYPE) = VALUE, or for a window NAME(WINDOW): window id # ID
    match = re.match(r"[^(:]+\([^)]*\)(?: = |: )(.*)", line, re.DOTALL)
    return match[1] if match else None


def icon_sizes(env, window):
    """The sizes of the pictures in a window's _NET_WM_ICON."""
    value = x11_property(env, window, "_NET_WM_ICON", numbers=True)
    expect(value is not None, "the window has no _NET_WM_ICON")
    numbers = [int(v) for v in value.replace("\n", " ").split(",") if v.strip()]
    sizes, at = [], 0
    while at + 1 < len(numbers):  # width, height, then the pixels, picture after picture
        sizes.append((numbers[at], numbers[at + 1]))
        at += 2 + numbers[at] * numbers[at + 1]
    return sorted(sizes)


def expect_x11_hints(env, window, what):
    """The desktop entry's name where KDE and GTK look for it, and the icon whole."""
    for name in ("_KDE_NET_WM_DESKTOP_FILE", "_GTK_APPLICATION_ID"):
        value = x11_property(env, window, name)
        expect(value == '"vormat"', f"{what} has {name} {value}, not the desktop entry's name")
    sizes = icon_sizes(env, window)
    expect(sizes == [(size, size) for size in ICON_SIZES], f"{what}'s icon comes in the sizes {sizes}")


class Game:
    """The program started in its sound folder with a session's environment."""

    def __init__(self, program, env, log):
        self.process = subprocess.Popen([program], cwd=os.path.dirname(program), env=env,
                                        stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

    def expect_running(self):
        expect(self.process.poll() is None, f"the program ended with status {self.process.returncode}")

    def expect_ends_on_close(self, what):
        try:
            status = self.process.wait(timeout=CLOSE_HANG)
        except subprocess.TimeoutExpired:
            raise Failure(f"{what} did not end the program") from None
        expect(status == 0, f"{what} ended the program with status {status}")

    def kill(self):
        # SDL turns SIGTERM into an event the game may not read: SIGKILL after a while.
        stop(self.process, timeout=10)


# GNOME ---------------------------------------------------------------------------


def gnome_window(shell, game, title, test=lambda w: True):
    def found():
        game.expect_running()
        window = shell.windows(game.process.pid).get(title)
        return window if window and window["shown"] and test(window) else None
    return wait_for(f'the window "{title}"', found, WINDOW_TIMEOUT)


def gnome_settled(shell, game, title):
    """The window once the X server has it where mutter does: a click made before
    XWayland has heard of a move lands where the window was."""
    def settled():
        window = gnome_window(shell, game, title)
        info = run(["xwininfo", "-id", window["id"]], env=shell.env)
        corner = [int(v) for v in re.findall(r"Absolute upper-left [XY]:\s+(-?\d+)", info)]
        return window if corner == window["client"][:2] else None
    return wait_for(f'"{title}" to be where mutter has it', settled, CHANGE_TIMEOUT)


def gnome_open_about(shell, game):
    """"Tietoja" under "Ohje", reached by pointer and keys from the open "Tiedosto"."""
    x, y = gnome_settled(shell, game, MAIN)["client"][:2]
    shell.click(x + 30, y + 8)
    wait_for('the "Tiedosto" menu', lambda: any(
        w["title"] not in (MAIN, ABOUT) for w in shell.windows(game.process.pid).values()), CHANGE_TIMEOUT)
    shell.key("Right")
    shell.key("Return")
    return gnome_window(shell, game, ABOUT)


def expect_gnome_frame(window, what):
    """mutter's own title bar on an X11 window, without maximise or minimise."""
    expect(window["x11"] and window["serverDecorated"],
           f"{what} is not framed by mutter: X11 {window['x11']}, server-decorated {window['serverDecorated']}")
    expect(not window["canMaximize"] and not window["canMinimize"],
           f"mutter lets {what} be maximised ({window['canMaximize']}) or minimised ({window['canMinimize']})")


def expect_gnome_dialog(shell, game, env, main, box, monitor):
    """The about box as the main window's dialog, centred over it on its monitor."""
    expect_gnome_frame(box, "the about box")
    expect(box["transientFor"] == MAIN, f"the about box is transient for {box['transientFor']}")
    expect(box["monitor"] == monitor, f"the about box is on monitor {box['monitor']}, the game on {monitor}")
    expect_centred("the about box over the game", lambda: (
        gnome_window(shell, game, ABOUT)["frame"], gnome_window(shell, game, MAIN)["frame"]))
    expect(box["stacking"] > main["stacking"], "the about box lies under the game")
    transient = x11_property(env, box["id"], "WM_TRANSIENT_FOR")
    expect(transient is not None and int(transient.split("#")[-1], 16) == int(main["id"], 16),
           f"the about box's WM_TRANSIENT_FOR is {transient}, not the game's window {main['id']}")


def check_gnome(program, entry, scratch, log, monitors):
    session = Session(scratch)
    try:
        # The desktop entry where an installed one lies for the session's user, starting
        # the program under test: GNOME passes over an entry whose program is missing.
        applications = os.path.join(session.env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        with open(entry) as source, open(os.path.join(applications, os.path.basename(entry)), "w") as copy:
            copy.write(re.sub(r"^Exec=.*$", "Exec=" + program, source.read(), flags=re.MULTILINE))
        shell = GnomeShell(session, monitors)
        rooms = shell.monitors()
        # Started from the shell, whose pointer XWayland does not see, a new window
        # opens on the primary monitor.
        first = shell.eval("global.display.get_primary_monitor()")
        room = rooms[first]
        other = (first + 1) % len(rooms)

        game = Game(program, shell.env, log)
        try:
            main = gnome_window(shell, game, MAIN)
            expect_gnome_frame(main, "the game's window")
            expect(main["app"] == "vormat.desktop", f"GNOME matches the game's window to {main['app']}")
            expect(main["monitor"] == first, f"the game opened on monitor {main['monitor']}, not {first}")
            expect_centred(f"the game's window on monitor {first}", lambda: (
                gnome_window(shell, game, MAIN)["frame"], room))
            expect_x11_hints(shell.env, main["id"], "the game's window")

            box = gnome_open_about(shell, game)
            main = gnome_window(shell, game, MAIN)
            expect_gnome_dialog(shell, game, shell.env, main, box, first)
            # A click on the game, beside the box over its middle, leaves the box over it.
            main = gnome_settled(shell, game, MAIN)
            shell.click(main["client"][0] + 10, main["client"][1] + main["client"][3] - 10)
            wait_for("the game to take the focus", lambda: shell.eval(
                "global.display.focus_window && global.display.focus_window.get_title()") == MAIN, CHANGE_TIMEOUT)
            box = gnome_settled(shell, game, ABOUT)
            main = gnome_window(shell, game, MAIN)
            expect(box["stacking"] > main["stacking"], "a click on the game hid the about box behind it")
            # "SELVÄ!" only hides the box.
            shell.click(box["client"][0] + OK_BUTTON[0], box["client"][1] + OK_BUTTON[1])
            wait_for("the about box to close", lambda: ABOUT not in shell.windows(game.process.pid), CHANGE_TIMEOUT)

            if other != first:
                # Moved to the other monitor, as GNOME's Super+Shift+arrow moves it, the
                # game takes its box along there.
                shell.act_on(game.process.pid, MAIN, f"move_to_monitor({other})")
                main = gnome_window(shell, game, MAIN, lambda w: w["monitor"] == other)
                box = gnome_open_about(shell, game)
                expect_gnome_dialog(shell, game, shell.env, main, box, other)
            else:
                # The box's own close button hides it as "SELVÄ!" does; it opens again.
                gnome_open_about(shell, game)
                shell.act_on(game.process.pid, ABOUT, "delete(global.get_current_time())")
                wait_for("the about box to close", lambda: ABOUT not in shell.windows(game.process.pid),
                         CHANGE_TIMEOUT)
                game.expect_running()
                box = gnome_open_about(shell, game)

            # The title bar's close button, with the box open, ends the program.
            shell.act_on(game.process.pid, MAIN, "delete(global.get_current_time())")
            game.expect_ends_on_close("closing the game's window")
            print(f"gnome-shell, {len(rooms)} monitor(s): the desktop's frames, centred, the box the game's "
                  "dialog, gone with it", flush=True)
        finally:
            game.kill()

        if other == first:
            # A player's own choice of Qt's platform is obeyed: Wayland, in Qt's own frame.
            game = Game(program, dict(shell.env, QT_QPA_PLATFORM="wayland"), log)
            try:
                main = gnome_window(shell, game, MAIN)
                expect(not main["x11"], "the game ran on X11 although the player asked Qt for Wayland")
                print("gnome-shell: QT_QPA_PLATFORM=wayland obeyed", flush=True)
            finally:
                game.kill()
    finally:
        session.close()


# KWin on X11 ---------------------------------------------------------------------

KWIN_WINDOWS = """
const found = [];
const all = workspace.clientList();
for (let i = 0; i < all.length; ++i) {
    const w = all[i];
    if (w.pid != PID)
        continue;
    const g = w.frameGeometry, c = w.bufferGeometry, r = workspace.clientArea(KWin.PlacementArea, w);
    found.push({title: w.caption, x11: w.windowId !== undefined, noBorder: w.noBorder, client: [c.x, c.y, c.width, c.height], maximizable: w.maximizable, minimizable: w.minimizable,
                frame: [g.x, g.y, g.width, g.height], transientFor: w.transientFor ? w.transientFor.caption : null,
                transient: w.transient, popup: !!w.popupWindow, stacking: w.stackingOrder,
                room: [r.x, r.y, r.width, r.height],
                desktopFile: w.desktopFileName, screen: w.screen, active: w.active});
}
report(found);
"""


def kwin_all_windows(session, game):
    return kwin_script(session, "kwin", KWIN_WINDOWS.replace("PID", str(game.process.pid)))[0]


def kwin_windows(session, game):
    """The game's windows by their titles, its menus left out."""
    return {w["title"]: w for w in kwin_all_windows(session, game) if not w["popup"]}


def kwin_menu(session, game):
    """The frame of the game's open menu (a Wayland popup), or None."""
    return next((w["frame"] for w in kwin_all_windows(session, game) if w["popup"]), None)


def kwin_window(kwin, game, title):
    def found():
        game.expect_running()
        return next((w for w in kwin.display.windows(game.process.pid) if w.name == title and not w.override), None)
    return wait_for(f'the window "{title}"', found, WINDOW_TIMEOUT)


def expect_kwin_frame(kwin, window, seen, what):
    """KWin's own title bar, without maximise, by KWin and by the window's properties.
    KWin lets every window be minimised, whatever the window asks."""
    extents = kwin.display.property(window, "_NET_FRAME_EXTENTS")
    expect(extents is not None and int(extents.split(",")[2]) > 0, f"KWin put no title bar on {what}: {extents}")
    allowed = kwin.display.property(window, "_NET_WM_ALLOWED_ACTIONS") or ""
    for action in ("MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"):
        expect("_NET_WM_ACTION_" + action not in allowed, f"KWin allows {what} {action}: {allowed}")
    expect("_NET_WM_ACTION_CLOSE" in allowed, f"KWin does not let {what} be closed: {allowed}")
    expect(not seen["noBorder"] and not seen["maximizable"],
           f"KWin has {what} without a border ({seen['noBorder']}) or maximisable ({seen['maximizable']})")
    print(f"kwin_x11, {what}: frame extents {extents}; allowed {allowed}", flush=True)


def check_kwin_x11(program, entry, scratch, log):
    session = Session(scratch)
    kwin = None
    try:
        kwin = KWinX11(session)
        room = (0, 0, 1280, 800)
        game = Game(program, kwin.env, log)
        try:
            window = kwin_window(kwin, game, MAIN)
            seen = wait_for("KWin to know the game's window", lambda: kwin_windows(session, game).get(MAIN),
                            CHANGE_TIMEOUT)
            expect_kwin_frame(kwin, window, seen, "the game's window")
            expect(seen["desktopFile"] == "vormat", f"KWin matches the game's window to {seen['desktopFile']!r}")
            expect_centred("the game's window", lambda: (kwin.display.frame(kwin_window(kwin, game, MAIN)), room))
            expect_x11_hints(kwin.env, window.id, "the game's window")

            # "Tietoja" by pointer and keys, from the open "Tiedosto", on the window where
            # it has settled.
            window = kwin_window(kwin, game, MAIN)
            kwin.display.click(window.x + 30, window.y + 8)
            wait_for('the "Tiedosto" menu', lambda: any(w.override for w in kwin.display.windows(game.process.pid)),
                     CHANGE_TIMEOUT)
            kwin.display.tool("xdotool", "key", "Right", "Return")
            box = kwin_window(kwin, game, ABOUT)
            seen = wait_for("KWin to know the about box", lambda: kwin_windows(session, game).get(ABOUT),
                            CHANGE_TIMEOUT)
            expect_kwin_frame(kwin, box, seen, "the about box")
            expect(seen["transientFor"] == MAIN, f"KWin has the about box transient for {seen['transientFor']}")
            transient = x11_property(kwin.env, box.id, "WM_TRANSIENT_FOR")
            expect(transient is not None and int(transient.split("#")[-1], 16) == window.id,
                   f"the about box's WM_TRANSIENT_FOR is {transient}, not the game's window {window.id:#x}")
            expect_centred("the about box over the game", lambda: (
                kwin.display.frame(kwin_window(kwin, game, ABOUT)), kwin.display.frame(kwin_window(kwin, game, MAIN))))

            def stacked_above():
                order = kwin.display.tool("xprop", "-root", "_NET_CLIENT_LIST_STACKING").split("#")[-1]
                ids = [int(v, 16) for v in order.split(",")]
                return ids.index(box.id) > ids.index(window.id)
            expect(stacked_above(), "the about box lies under the game")
            kwin.display.click(window.x + 10, window.y + window.height - 10)
            wait_for("the game to be the active window", lambda: kwin_windows(session, game)[MAIN]["active"],
                     CHANGE_TIMEOUT)
            expect(stacked_above(), "a click on the game hid the about box behind it")

            # The title bar's close, as KWin does it, with the box open ends the program.
            kwin_close(session, game, MAIN)
            game.expect_ends_on_close("closing the game's window")
            print("kwin_x11: the desktop's frames, centred, the box the game's dialog, gone with it", flush=True)
        finally:
            game.kill()
    finally:
        if kwin is not None:
            kwin.close()
        session.close()


# KWin on Wayland ------------------------------------------------------------------


def kwin_close(session, game, title):
    """The title bar's close, as KWin does it."""
    kwin_script(session, "kwin", f"""
        const all = workspace.clientList();
        for (let i = 0; i < all.length; ++i)
            if (all[i].pid == {game.process.pid} && all[i].caption == "{title}")
                all[i].closeWindow();
        report(true);""")


def kwin_wayland_about(session, game):
    def opened():
        game.expect_running()
        return kwin_windows(session, game).get(ABOUT)
    return wait_for("the about box", opened, CHANGE_TIMEOUT)


def kwin_wayland_about_by_keys(session, kwin, game):
    """"Tietoja" by the keyboard: a lone Alt arms the menu bar, Right selects "Ohje",
    Return opens it and Return again takes its one item. (Right from the open
    "Tiedosto" would close both menus here: KWin gives the keyboard to the open menu
    as the key is pressed, and Qt 6.4, taking that in once it has swapped the menus,
    finds the keyboard on no window of its own.) Gives the box, and where "Ohje" lies
    on the menu bar, from where KWin saw its menu open."""
    for key in ("Alt", "Right", "Return"):
        kwin.input.key(key)
    menu = wait_for('the "Ohje" menu', lambda: kwin_menu(session, game), CHANGE_TIMEOUT)
    kwin.input.key("Return")
    box = kwin_wayland_about(session, game)
    return box, menu[0] - kwin_windows(session, game)[MAIN]["client"][0]


def kwin_wayland_about_by_mouse(session, kwin, game, ohje):
    """"Tietoja" by the mouse: "Ohje" clicked on the menu bar, ohje pixels along it,
    then its one item."""
    x, y = kwin_windows(session, game)[MAIN]["client"][:2]
    kwin.input.click(x + ohje + 10, y + 8)  # the menu bar's row, at the top of the window's own surface
    menu = wait_for('the "Ohje" menu', lambda: kwin_menu(session, game), CHANGE_TIMEOUT)
    kwin.input.click(menu[0] + menu[2] // 2, menu[1] + menu[3] // 2)
    return kwin_wayland_about(session, game)


def expect_kwin_wayland_frame(seen, what):
    """KWin's title bar above the window's own surface (Qt's own would lie inside it),
    and no maximise."""
    frame, client = seen["frame"], seen["client"]
    expect(not seen["x11"], f"{what} runs on XWayland under KWin, which frames Wayland windows itself")
    expect(not seen["noBorder"] and client[1] > frame[1] and frame[3] > client[3],
           f"KWin put no title bar on {what}: frame {frame}, client {client}")
    expect(not seen["maximizable"], f"KWin lets {what} be maximised")


def expect_kwin_wayland_dialog(session, game, box, screen):
    """The about box as the main window's dialog, centred over it on its output."""
    expect_kwin_wayland_frame(box, "the about box")
    expect(box["transient"] and box["transientFor"] == MAIN,
           f"KWin has the about box transient ({box['transient']}) for {box['transientFor']}")
    expect(box["screen"] == screen, f"the about box is on output {box['screen']}, the game on {screen}")
    expect_centred(f"the about box over the game on output {screen}", lambda: (
        kwin_windows(session, game)[ABOUT]["frame"], kwin_windows(session, game)[MAIN]["frame"]))
    main = kwin_windows(session, game)[MAIN]
    expect(box["stacking"] > main["stacking"], "the about box lies under the game")
    print(f"kwin_wayland: the about box {box['frame']} around {box['client']}, transient for "
          f"{box['transientFor']}, output {box['screen']}, minimisable {box['minimizable']}", flush=True)


def check_kwin_wayland(program, scratch, log):
    """The game stays a Wayland client, as KWin frames Wayland windows itself, on two
    outputs side by side; the about box is opened by the keyboard on the first and by
    the mouse on the second, both KWin's fake input."""
    session = Session(scratch)
    kwin = None
    try:
        kwin = KWinWayland(session, outputs=2)
        game = Game(program, kwin.env, log)
        try:
            def known():
                game.expect_running()
                return kwin_windows(session, game).get(MAIN)
            seen = wait_for("KWin to know the game's window", known, WINDOW_TIMEOUT)
            expect_kwin_wayland_frame(seen, "the game's window")
            expect(seen["desktopFile"] == "vormat", f"KWin matches the game's window to {seen['desktopFile']!r}")
            # KWin places a new window on the output under the pointer, which starts in
            # the middle of the first.
            first = seen["screen"]
            expect_centred(f"the game's window on output {first}", lambda: (known()["frame"], known()["room"]))
            print(f"kwin_wayland: a Wayland client in KWin's frame {seen['frame']} around {seen['client']}, "
                  f"minimisable {seen['minimizable']}", flush=True)

            box, ohje = kwin_wayland_about_by_keys(session, kwin, game)
            expect_kwin_wayland_dialog(session, game, box, first)
            # A click on the game, beside the box over its middle, leaves the box over it.
            x, y, _, height = kwin_windows(session, game)[MAIN]["client"]
            kwin.input.click(x + 10, y + height - 10)
            wait_for("the game to be the active window", lambda: known()["active"], CHANGE_TIMEOUT)
            expect(kwin_windows(session, game)[ABOUT]["stacking"] > known()["stacking"],
                   "a click on the game hid the about box behind it")
            # "SELVÄ!" only hides the box.
            x, y = kwin_windows(session, game)[ABOUT]["client"][:2]
            kwin.input.click(x + OK_BUTTON[0], y + OK_BUTTON[1])
            wait_for("the about box to close", lambda: ABOUT not in kwin_windows(session, game), CHANGE_TIMEOUT)

            # Sent to the other output, as KWin's "Window to Next Screen" sends it, the
            # game takes its box along there.
            other = 1 - first
            kwin_script(session, "kwin", f"""
                const all = workspace.clientList();
                for (let i = 0; i < all.length; ++i)
                    if (all[i].pid == {game.process.pid} && all[i].caption == "{MAIN}")
                        workspace.sendClientToScreen(all[i], {other});
                report(true);""")
            wait_for(f"the game on output {other}", lambda: known()["screen"] == other, CHANGE_TIMEOUT)
            box = kwin_wayland_about_by_mouse(session, kwin, game, ohje)
            expect_kwin_wayland_dialog(session, game, box, other)

            # The title bar's close, as KWin does it, with the box open ends the program.
            kwin_close(session, game, MAIN)
            game.expect_ends_on_close("closing the game's window")
            print("kwin_wayland: KWin's frames, centred, the box the game's dialog on either output, "
                  "gone with it", flush=True)
        finally:
            game.kill()
    finally:
        if kwin is not None:
            kwin.close()
        session.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--desktop", required=True, choices=["gnome", "gnome-two-monitors", "kwin-x11", "kwin-wayland"])
    parser.add_argument("--program", required=True)
    parser.add_argument("--desktop-entry", required=True)
    args = parser.parse_args()
    needs = {"gnome": ["gnome-shell", "Xwayland"], "gnome-two-monitors": ["gnome-shell", "Xwayland"],
             "kwin-x11": ["kwin_x11", "Xvfb", "xdotool"], "kwin-wayland": ["kwin_wayland", "Xwayland"]}[args.desktop]
    if not installed(*needs, "dbus-daemon", "xprop"):
        print(f"skipped: needs {', '.join(needs)}, dbus-daemon and xprop")
        return 77
    program = os.path.abspath(args.program)
    with tempfile.TemporaryDirectory(prefix="vormat-desktop-") as scratch, \
            open(os.path.join(scratch, "game.log"), "w+") as log:
        try:
            if args.desktop == "kwin-x11":
                check_kwin_x11(program, args.desktop_entry, scratch, log)
            elif args.desktop == "kwin-wayland":
                check_kwin_wayland(program, scratch, log)
            else:
                monitors = ("1280x800", "1024x768") if args.desktop == "gnome-two-monitors" else ("1280x800",)
                check_gnome(program, args.desktop_entry, scratch, log, monitors)
        except Exception as failure:  # noqa: BLE001 - every failure is reported the same way
            report_failure(failure)
            log.seek(0)
            print("the game's output:\n" + log.read()[-3000:], file=sys.stderr)
            for name in ("gnome-shell", "kwin"):
                path = os.path.join(scratch, name + ".log")
                if os.path.exists(path):
                    with open(path, errors="replace") as compositor:
                        print(f"{name}'s log, its end:\n" + compositor.read()[-3000:], file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
