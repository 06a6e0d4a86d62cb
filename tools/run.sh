#!/usr/bin/env bash
# Sets up what is missing, builds zelk and starts it.
set -euo pipefail
here="$(dirname "$0")"
"$here/install-deps.sh"
"$here/build.sh"
# The browser engine will not start as root with its sandbox on.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
exec "$here/../build/bin/zelk" "$@"
