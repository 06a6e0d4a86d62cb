#!/usr/bin/env bash
# Installs the Debian 12 packages zelk needs to build, run and test, where
# missing; --bench adds those of the benchmark.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config clang-format clang libclang-rt-14-dev
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools
    # the web view's drawing surface, whose frames the live preview window waits for
    qt6-declarative-dev
    libqscintilla2-qt6-dev libgl-dev libicu-dev
    # the search's regular expressions, on UTF-8 bytes
    libpcre2-dev
    # an AT-SPI bus, so that a test hears the editor as a screen reader does
    at-spi2-core
    # the X11 clipboard's owner asked on a connection of our own
    libxcb1-dev
    fonts-ipafont-gothic fonts-ipafont-mincho
    qt6-translations-l10n
    xvfb xauth xdotool xclip openbox wmctrl
    # a clipboard manager for a test, and the test's way to see it
    xfce4-clipman python3
    # clipboard owners that never hand their text over, for the paste tests and the bench
    python3-xlib
    ibus ibus-mozc dbus-daemon
)
# With --bench, also what only the bench needs: the peers its desktop rows
# type into beside zelk, and real key events (XTEST) and the windows'
# changes (XDamage) on X.
if [ "${1:-}" = --bench ]; then
    packages+=(geany kwrite libx11-dev libxtst-dev libxdamage-dev)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q "${missing[@]}"
