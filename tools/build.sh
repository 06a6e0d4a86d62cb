#!/usr/bin/env bash
# Configures and builds zelk in Release into build/; extra arguments go to
# cmake's configure step (tools/test.sh passes -DZELK_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build
