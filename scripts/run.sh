#!/usr/bin/env bash
# Installs what is missing, builds the programs and starts the workstation.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NAVU_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNAVU_BUILD_TESTS=OFF \
      -DNAVU_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target ARM_NAVU NAVU_HART
exec "$build/bin/ARM_NAVU" "$@"
