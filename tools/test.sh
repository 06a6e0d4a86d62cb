#!/usr/bin/env bash
# Sets up what is missing, builds zelk (warnings are errors) and runs every
# fuzzer briefly and every test; non-zero on any failure.
set -euo pipefail
here="$(dirname "$0")"
"$here/install-deps.sh"
"$here/build.sh" -DZELK_WERROR=ON
"$here/fuzz.sh" 20
# Last, so that its summary closes the output.
(cd "$here/../build" && ctest --output-on-failure --timeout 600 -j "$(nproc)")
