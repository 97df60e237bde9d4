#!/usr/bin/env bash
# Builds the tests exactly as scripts/test.sh does (in a folder of its own) and
# runs the whole suite three times in a row beside a compile-like load: CPU
# hogs (three per core), memory and disk pressure from stress-ng. The suite must
# pass every run; time-outs shorter than a busy machine's scheduling and I/O
# delays show up here and nowhere else.
#
# Environment: NAVU_LOAD_BUILD_DIR (default build-load), NAVU_JOBS (build and
# ctest jobs, default nproc), NAVU_LOAD_RUNS (default 3), NAVU_LOAD_RUN_LIMIT
# (seconds one run may take, default 1800). Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NAVU_LOAD_BUILD_DIR:-$root/build-load}
jobs=${NAVU_JOBS:-$(nproc)}
runs=${NAVU_LOAD_RUNS:-3}
limit=${NAVU_LOAD_RUN_LIMIT:-1800}
cores=$(nproc)

bash "$root/scripts/install-deps.sh"
if ! command -v stress-ng >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends stress-ng >/dev/null
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DNAVU_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build "$build" -j "$jobs"

# The load runs in a session of its own, bounded in time, and is always
# stopped with all its workers when this script ends.
stress_pid=""
stop_load() {
  if [ -n "$stress_pid" ]; then
    kill -TERM -- "-$stress_pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 -- "-$stress_pid" 2>/dev/null || break
      sleep 0.2
    done
    kill -KILL -- "-$stress_pid" 2>/dev/null || true
    wait "$stress_pid" 2>/dev/null || true
    stress_pid=""
  fi
}
trap stop_load EXIT
trap 'exit 130' INT TERM

setsid stress-ng --cpu $((3 * cores)) --vm 2 --vm-bytes 512M --hdd 2 --hdd-bytes 256M \
      --temp-path "$build" --timeout $((runs * limit + 300))s >"$build/stress-ng.log" 2>&1 &
stress_pid=$!
sleep 5 # let the load build up

passed=0
summary=()
cd "$build"
for run in $(seq "$runs"); do
  log="$build/load-run-$run.log"
  echo "== run $run of $runs beside the load (log: $log)"
  if timeout --kill-after=30 "$limit" ctest -j "$jobs" --output-on-failure --timeout 600 "$@" >"$log" 2>&1; then
    passed=$((passed + 1))
    summary+=("run $run: passed")
  else
    failed=$(sed -n '/The following tests FAILED/,$p' "$log" | grep -E '^\s+[0-9]+ - ' | sed -E 's/^\s+[0-9]+ - //' | tr '\n' ';' || true)
    [ -z "$failed" ] && failed="no summary (run cut off after ${limit} s?)"
    summary+=("run $run: FAILED: $failed")
  fi
  grep -E 'tests passed|Total Test time' "$log" || true
done
stop_load

echo "== suite under load: $passed of $runs runs passed"
printf '%s\n' "${summary[@]}"
[ "$passed" -eq "$runs" ]
