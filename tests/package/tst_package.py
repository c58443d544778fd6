#!/usr/bin/env python3
"""The Debian package end to end: builds it with scripts/package.sh, which must
leave the source tree as it was, checks it with lintian and its file list, installs it with
apt-get, starts the installed command from a folder without sounds in a real X
window (Xvfb), sees the game's window and no error box, quits it from its menu,
and removes the package again, checking that none of its files are left.
Needs root and Debian's packaging tools: without them it exits 77, skipped."""

import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(here, "..", "e2e"), os.path.join(here, "..", "..", "tools")]
from xdisplay import Display, expect, report_failure, run  # noqa: E402
from tst_installedgame import Game  # noqa: E402

SKIP = 77
TOOLS = ("dpkg-buildpackage", "dh", "lintian", "apt-get", "dpkg-deb", "Xvfb", "xdotool", "xwininfo")
LAUNCHER = "/usr/games/vormat"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
EXPECTED_FILES = {
    LAUNCHER,
    "/usr/libexec/vormat/vormat",
    *(f"/usr/share/games/vormat/{sound}" for sound in ("alku.wav", "vink.wav", "voiei.wav", "jiihaa.wav")),
    "/usr/share/applications/vormat.desktop",
    "/usr/share/metainfo/io.github.vormat.vormat.metainfo.xml",
    *(f"/usr/share/icons/hicolor/{size}x{size}/apps/vormat.png" for size in ICON_SIZES),
    "/usr/share/man/man6/vormat.6.gz",
    "/usr/share/doc/vormat/copyright",
    "/usr/share/doc/vormat/changelog.gz",
}


def installed_status():
    """dpkg's state of the package: installed, config-files, not-installed, ..."""
    done = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "vormat"],
                          capture_output=True, text=True)
    return done.stdout.split()[-1] if done.returncode == 0 and done.stdout.split() else "not-installed"


def skip_reason(args):
    if args.sanitize:
        return "the package is built from the sources alike in every build; the plain build tests it"
    if os.geteuid() != 0:
        return "installing a package needs root"
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        return "missing " + ", ".join(missing) + " (scripts/install-deps.sh installs them)"
    if installed_status() != "not-installed":
        return "vormat is installed on this machine already; leaving it alone"
    return None


def tree_state(source):
    """What the tree holds outside its build folders, and the packages beside it: what
    building the package must leave as it was."""
    state = set()
    for folder, folders, files in os.walk(source):
        # Python's caches come and go as the other tests run.
        folders[:] = [name for name in folders if name != "__pycache__"
                      and not (os.path.samefile(folder, source) and name.startswith(("build", ".git")))]
        state |= {(os.path.relpath(os.path.join(folder, name), source), None) for name in folders}
        state |= {(os.path.relpath(os.path.join(folder, name), source), os.lstat(os.path.join(folder, name)).st_mtime_ns)
                  for name in files}
    parent = os.path.dirname(os.path.abspath(source))
    return state | {(name, 0) for name in os.listdir(parent) if name.startswith("vormat_")}


def build_package(scratch, source):
    """Built as the README says, by scripts/package.sh, into a folder of the scratch's."""
    out = os.path.join(scratch, "out")
    before = tree_state(source)
    env = dict(os.environ, DEB_BUILD_OPTIONS="nocheck")
    log_path = os.path.abspath("package-build.log")
    with open(log_path, "w") as log:
        status = subprocess.run([os.path.join(source, "scripts", "package.sh"), out], cwd=scratch, env=env,
                                stdout=log, stderr=subprocess.STDOUT, timeout=1500).returncode
    expect(status == 0, f"scripts/package.sh failed ({status}); its output is in {log_path}")
    changed = sorted(path for path, _ in before ^ tree_state(source))
    expect(not changed, f"building the package changed the tree: {changed}")
    debs = glob.glob(os.path.join(out, "vormat_*.deb"))
    changes = glob.glob(os.path.join(out, "vormat_*.changes"))
    expect(len(debs) == 1 and len(changes) == 1, f"one package and one .changes expected: {debs} {changes}")
    # debian/changelog gives the package's version; it must be the project's.
    with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as lists:
        version = re.search(r"project\(Vormat VERSION (\S+)", lists.read())[1]
    expect(os.path.basename(debs[0]).startswith(f"vormat_{version}_"),
           f"{os.path.basename(debs[0])} is not version {version}")
    return debs[0], changes[0]


def check_lintian(changes):
    done = subprocess.run(["lintian", "--fail-on", "error,warning", changes],
                          capture_output=True, text=True, timeout=600)
    print("lintian:", done.stdout.strip() or "no tags", done.stderr.strip(), sep="\n", flush=True)
    expect(done.returncode == 0, "lintian finds errors or warnings")


def package_paths(deb):
    """The files (and links) and the folders the package holds, as absolute paths."""
    files, folders = set(), set()
    for line in run(["dpkg-deb", "-c", deb], timeout=60).splitlines():
        fields = line.split(None, 5)
        path = fields[5].split(" -> ")[0].removeprefix(".").rstrip("/")
        if path:
            (folders if fields[0].startswith("d") else files).add(path)
    return files, folders


def check_installed_game(scratch, log):
    """The installed command, started from a folder without sounds, shows the game
    and no error box, and quits from its menu."""
    home = os.path.join(scratch, "home")
    os.mkdir(home)
    display = Display(scratch)
    try:
        game = Game(display, LAUNCHER, home, None, log)
        try:
            game.wait_main_window()
            boxes = [w for w in game.windows() if w.name == "vormat"]
            expect(not boxes, f"an error box came up at start-up: {boxes}")
            game.wait_shot("the title picture", game.screen.shows_title)
            game.quit()
        finally:
            game.kill()
    finally:
        display.close()


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped by SIGTERM"))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", required=True)
    parser.add_argument("--sanitize", default="")
    args = parser.parse_args()

    reason = skip_reason(args)
    if reason:
        print("skipped:", reason)
        return SKIP

    scratch = tempfile.mkdtemp(prefix="vormat-package.")
    try:
        deb, changes = build_package(scratch, args.source)
        check_lintian(changes)
        # What the program loads at run time, which no library link tells dpkg, and
        # the fonts its windows are laid out for.
        depends = run(["dpkg-deb", "-f", deb, "Depends"], timeout=60)
        for needed in ("libpulse0", "libsdl2-2.0-0", "qt6-qpa-plugins", "fonts-liberation", "fonts-dejavu-core"):
            expect(re.search(rf"(^|, ){needed}\b", depends), f"the package does not depend on {needed}: {depends}")
        files, folders = package_paths(deb)
        expect(files == EXPECTED_FILES, "the package's files differ: missing "
               f"{sorted(EXPECTED_FILES - files)}, unexpected {sorted(files - EXPECTED_FILES)}")
        there_before = {path for path in files | folders if os.path.lexists(path)}

        run(["apt-get", "install", "-y", "--no-install-recommends", deb],
            env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), timeout=600)
        expect(installed_status() == "installed", f"after apt-get install: {installed_status()}")
        with open(os.path.join(scratch, "game.log"), "w") as log:
            check_installed_game(scratch, log)

        # Removed as the README says; the package has no configuration to purge.
        run(["apt-get", "remove", "-y", "vormat"],
            env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), timeout=300)
        expect(installed_status() == "not-installed", f"after apt-get remove: {installed_status()}")
        left = sorted(path for path in files | folders
                      if os.path.lexists(path) and path not in there_before)
        expect(not left, f"left behind after removal: {left}")
        print(f"package ok: {os.path.basename(deb)}, {len(files)} files, installed, "
              "started from another folder, quit, removed without a trace")
        return 0
    except Exception as failure:
        report_failure(failure)
        return 1
    finally:
        # It was not installed before (see skip_reason), so it goes whatever happened.
        if installed_status() != "not-installed":
            subprocess.run(["apt-get", "purge", "-y", "vormat"], capture_output=True,
                           env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), timeout=300)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
