#!/usr/bin/env bash
# Installs, as root on Debian 12, what the machine does not have yet of the
# packages one or more purposes need (run by another user, it only says what is
# missing and how to install it):
#   play     building and playing: compiler, CMake, Qt, the sound libraries, fonts
#            (the default)
#   test     the test suite: the display, window manager and sound servers it runs,
#            the sanitizers' compiler, the formatting check, plus play and package
#   package  building the Debian package (scripts/package.sh)
# Any other argument is taken as one more package to install.
# Usage: scripts/install-deps.sh [play|test|package|PACKAGE]...
set -euo pipefail

play=(
    build-essential cmake ninja-build
    qt6-base-dev qt6-base-dev-tools qt6-l10n-tools qt6-qpa-plugins libgl-dev
    qt6-base-private-dev  # the accessibility bridge, to wake it for a screen reader started late
    libpulse-dev libsdl2-dev
    libwayland-dev  # to ask a Wayland compositor whether it frames windows
    fonts-dejavu-core fonts-liberation
)
# The package needs no root to build (Rules-Requires-Root: no), so no fakeroot.
package=(dpkg-dev debhelper)
tests=(
    "${play[@]}" "${package[@]}"
    lintian  # the package test checks the package with it
    python3 clang-14 libclang-rt-14-dev clang-format-14
    xvfb xdotool x11-utils imagemagick tesseract-ocr openbox
    qt6-wayland weston
    # The desktop tests: the game under the compositors players have, GNOME's
    # (gnome-shell with XWayland) and KDE's (KWin on X11 and on Wayland, with
    # Plasma's own Breeze title bar), and the two desktops' fonts the menus and
    # texts must fit in (about 600 MB)
    gnome-shell xwayland kwin-x11 kwin-wayland kwin-style-breeze fonts-cantarell fonts-noto-core
    desktop-file-utils appstream
    pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus
    # ALSA's PulseAudio plugin, as a Debian desktop has it: ALSA's default device is the
    # sound server, and the sound test checks that the game does not play through it
    libasound2-plugins
    orca at-spi2-core  # the screen reader test: Orca and its accessibility bus (about 115 MB)
    espeak-ng speech-dispatcher-espeak-ng  # and the voice it speaks with, whose timing it measures
    locales  # the player's locale, which the screen reader test compiles for its session
)

[ $# -gt 0 ] || set -- play
wanted=()
for purpose in "$@"; do
    case $purpose in
    play) wanted+=("${play[@]}") ;;
    test) wanted+=("${tests[@]}") ;;
    package) wanted+=("${package[@]}") ;;
    *) wanted+=("$purpose") ;;
    esac
done

missing=()
for name in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' || missing+=("$name")
done
[ ${#missing[@]} -gt 0 ] || exit 0
# The same package may be wanted by several purposes.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Installing them needs root: sudo scripts/install-deps.sh $*" >&2
    exit 1
fi
echo "Installing ${#missing[@]} packages and what they need: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
echo "Updating the package lists (apt-get update)..."
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
