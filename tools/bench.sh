#!/usr/bin/env bash
# Builds zelk in Release and runs the benchmark, which prints one table.
# The numbers mean something only in a Release build: do not run it from a
# Debug build folder.
set -euo pipefail
here="$(dirname "$0")"
"$here/build.sh"
# The preview's browser engine will not start as root with its sandbox on.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
exec "$here/../build/bench/zelk_bench" "$@"
