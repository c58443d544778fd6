#!/usr/bin/env python3
"""The desktop entry and the software centre's metadata, as the build makes them:
both validators with nothing to report, not even a hint, and what GNOME Software
and Discover show filled in: the project's addresses, a screenshot that is in the
tree at the size stated, release notes for every release, the newest being the
project's version as debian/changelog has it, and the controls and display the
game needs."""

import argparse
import email.utils
import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

LANG = "{http://www.w3.org/XML/1998/namespace}lang"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def validate(command, clean):
    """Runs a validator; a report with anything in it fails, whatever the status."""
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=60)
    except FileNotFoundError:
        check(False, f"{command[0]} is missing (scripts/install-deps.sh test installs it)")
        return
    report = (done.stdout + done.stderr).strip()
    print(f"$ {' '.join(command)}\n{report or '(nothing)'}", flush=True)
    check(done.returncode == 0 and clean(report), f"{os.path.basename(command[0])} reports issues")


def english(elements):
    return [e for e in elements if e.get(LANG) is None]


def text_of(element):
    return " ".join("".join(element.itertext()).split())


def png_size(path):
    with open(path, "rb") as png:
        head = png.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def changelog_top(path):
    """The version and the date (YYYY-MM-DD) of debian/changelog's newest entry."""
    with open(path, encoding="utf-8") as changelog:
        lines = changelog.read().splitlines()
    version = re.match(r"\S+ \(([^)]+)\)", lines[0])[1]
    trailer = next(line for line in lines if line.startswith(" -- "))
    when = email.utils.parsedate_to_datetime(trailer.split("  ")[-1])
    return version, when.date().isoformat()


def check_addresses(root):
    """A project without a website of its own: its GitHub repository, as its id says.
    Returns the repository's owner and name."""
    form = re.fullmatch(r"io\.github\.([^.]+)\.([^.]+)", root.findtext("id", ""))
    if not check(form, f"the id {root.findtext('id')} is not of a GitHub project"):
        return None
    owner, name = form.groups()
    repository = f"https://github.com/{owner}/{name}"
    urls = {url.get("type"): url.text for url in root.findall("url")}
    check(urls.get("homepage") == repository, f"homepage is {urls.get('homepage')}, not {repository}")
    check(urls.get("bugtracker") == repository + "/issues", f"bugtracker is {urls.get('bugtracker')}")
    check(urls.get("vcs-browser") in (None, repository), f"vcs-browser is {urls.get('vcs-browser')}")
    return owner, name


def check_screenshot(root, owner, name, version, source):
    """The default screenshot, at the address of the file in the tree at this release's
    tag, which never changes; the file is there, of the size stated. Returns its size."""
    shots = [s for s in root.findall("screenshots/screenshot") if s.get("type") == "default"]
    if not check(len(shots) == 1, f"{len(shots)} default screenshots, not 1"):
        return None
    shot = shots[0]
    check(any(text_of(c) for c in english(shot.findall("caption"))), "the screenshot has no caption")
    image = shot.find("image[@type='source']")
    if not check(image is not None, "the screenshot has no source image"):
        return None
    prefix = f"https://raw.githubusercontent.com/{owner}/{name}/v{version}/"
    if not check(image.text.startswith(prefix), f"the screenshot {image.text} is not under {prefix}"):
        return None
    path = os.path.join(source, image.text[len(prefix):])
    if not check(os.path.isfile(path), f"the screenshot {image.text[len(prefix):]} is not in the tree"):
        return None
    size = png_size(path)
    stated = (int(image.get("width", 0)), int(image.get("height", 0)))
    check(size == stated, f"the screenshot is {size}, the metadata says {stated}")
    return size


def check_relations(root, window):
    controls = {c.text for c in root.findall("recommends/control")}
    check({"pointing", "keyboard"} <= controls, f"recommended controls {sorted(controls)}: "
          "the game is played with the mouse and with the keyboard")
    lengths = root.findall("requires/display_length")
    if not check(len(lengths) == 1 and lengths[0].get("compare", "ge") == "ge"
                 and lengths[0].get("side", "shortest") == "shortest",
                 "no single display_length the display's shorter side must reach"):
        return
    # The window's size is fixed; the screenshot shows it, menu bar and all.
    if window:
        check(int(lengths[0].text) >= max(window),
              f"a display of {lengths[0].text} does not hold the {window[0]} x {window[1]} window")


def check_releases(root, version, changelog):
    releases = root.findall("releases/release")
    if not check(releases, "no releases"):
        return
    newest = releases[0]
    check(newest.get("version") == version, f"the newest release is {newest.get('version')}, not {version}")
    packaged = changelog_top(changelog)
    check((newest.get("version"), newest.get("date")) == packaged,
          f"the newest release is {newest.get('version')} of {newest.get('date')}, "
          f"debian/changelog's {packaged[0]} of {packaged[1]}")
    for release in releases:
        notes = english(release.findall("description/p") + release.findall("description/ul/li"))
        check(any(text_of(n) for n in notes), f"release {release.get('version')} has no notes")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--metainfo", required=True)
    parser.add_argument("--desktop", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()

    # Offline: with the network the validator fetches every address and the
    # screenshot, which fails on a machine without one and follows the network's
    # state on one with it. Their form is checked below instead; whether they answer
    # can only be seen once the release is tagged and pushed.
    validate(["appstreamcli", "validate", "--pedantic", "--no-net", args.metainfo],
             lambda report: not re.search(r"^[EWIP]: ", report, re.MULTILINE))
    validate(["desktop-file-validate", args.desktop], lambda report: report == "")

    root = ElementTree.parse(args.metainfo).getroot()
    check(os.path.basename(args.metainfo) == f"{root.findtext('id')}.metainfo.xml",
          f"the metadata's id {root.findtext('id')} is not its file's name")
    check(root.findtext("launchable[@type='desktop-id']") == os.path.basename(args.desktop),
          f"the metadata does not launch {os.path.basename(args.desktop)}")
    check(root.findtext("developer_name", "").strip(), "no developer")
    check(any(s.get(LANG) == "fi" for s in root.findall("summary")), "no Finnish summary")
    check(any(p.get(LANG) == "fi" for p in root.findall("description/p")), "no Finnish description")
    check(root.find("content_rating[@type='oars-1.1']") is not None, "no content rating")
    project = check_addresses(root)
    window = project and check_screenshot(root, *project, args.version, args.source)
    check_relations(root, window)
    check_releases(root, args.version, os.path.join(args.source, "debian", "changelog"))

    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if not failures:
        print("metadata ok: validated, with addresses, screenshot, release notes and relations")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
