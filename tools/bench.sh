#!/usr/bin/env bash
# Builds zelk in Release and runs the benchmark, which prints its tables:
# first the rows that run offscreen, then the desktop rows, which start
# zelk, geany and kwrite as processes on one Xvfb display with openbox,
# then the live preview window's rows, which need a real display and the
# real web engine, under an Xvfb of their own.
# The numbers mean something only in a Release build: do not run it from a
# Debug build folder. --rows REGEX runs only the rows whose name matches.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="$here/../build/bench"
# The preview's browser engine will not start as root with its sandbox on.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1

if [ "${1:-}" = --on-desktop ]; then
    # Inside the display: a window manager first, as a user's desktop has.
    shift
    openbox --sm-disable &
    wm=$!
    trap 'kill "$wm"' EXIT
    for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
    # Every group of desktop rows runs here, one after the other.
    "$bench/zelk_deskbench" "$@"
    exit
fi

"$here/install-deps.sh" --bench
"$here/build.sh"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$bench/zelk_bench" "$@"
# One private session bus, as a desktop has, so that kwrite finds no other.
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$0" --on-desktop "$@"
# A screen large enough for the main window, the live window and the plain view beside it.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 2560x1600x24" "$bench/zelk_bench" --live "$@"
