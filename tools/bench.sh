#!/usr/bin/env bash
# Builds zelk in Release and runs the benchmark, which prints one table;
# then the live preview window's rows, which need a real display and the
# real web engine, under Xvfb, in a second table.
# The numbers mean something only in a Release build: do not run it from a
# Debug build folder.
set -euo pipefail
here="$(dirname "$0")"
"$here/build.sh"
# The preview's browser engine will not start as root with its sandbox on.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
bench="$here/../build/bench/zelk_bench"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$bench" "$@"
# A screen large enough for the main window, the live window and the plain view beside it.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 2560x1600x24" "$bench" --live "$@"
