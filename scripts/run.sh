#!/usr/bin/env bash
# Installs what is missing, builds the programs and the simulators, and starts
# the workstation (arguments go to ARM_NAVU, e.g. --calibration).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NAVU_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNAVU_BUILD_TESTS=OFF \
      -DNAVU_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${NAVU_JOBS:-$(nproc)}" --target ARM_NAVU NAVU_HART navu-sim hart-sim

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Built into $build/bin. ARM_NAVU needs a display; without one run it under a virtual one:" >&2
  echo "  xvfb-run -a bash scripts/run.sh" >&2
  exit 2
fi
exec "$build/bin/ARM_NAVU" "$@"
