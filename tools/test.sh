#!/usr/bin/env bash
# Sets up what is missing, builds zelk (warnings are errors) and runs every
# test, then every fuzzer briefly; non-zero on any failure.
set -euo pipefail
here="$(dirname "$0")"
"$here/install-deps.sh"
"$here/build.sh" -DZELK_WERROR=ON
(cd "$here/../build" && ctest --output-on-failure --timeout 600 -j "$(nproc)")
"$here/fuzz.sh" 20
