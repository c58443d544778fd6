#!/usr/bin/env bash
# Installs, as root on Debian 12, whatever the build, the game and its tests need
# and the machine does not have yet.
set -euo pipefail

packages=(
    build-essential cmake ninja-build
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
    libsdl2-dev
    fonts-dejavu-core fonts-liberation
    desktop-file-utils appstream
    python3 xvfb xdotool x11-utils imagemagick tesseract-ocr openbox
    pulseaudio pulseaudio-utils qt6-l10n-tools
    dpkg-dev debhelper fakeroot lintian
    qt6-wayland weston
)
packages+=("$@")  # extra packages a caller needs

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
