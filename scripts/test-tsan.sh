#!/usr/bin/env bash
# Builds the threaded tests with ThreadSanitizer in a folder of its own and
# runs them. The distribution's Qt is not instrumented; the test programs make
# its locks, wait conditions, event queues and thread ends visible to the
# sanitizer (tests/support/TsanQtSync.cpp), so every report is a real missing
# hand-over between threads. Run it after every change to threaded code.
#
# Environment: NAVU_TSAN_BUILD_DIR (default build-tsan), NAVU_JOBS (default
# nproc). Arguments: test names to run instead of the threaded ones.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NAVU_TSAN_BUILD_DIR:-$root/build-tsan}
jobs=${NAVU_JOBS:-$(nproc)}

tests=(
  tst_ExternalDeviceHandler tst_ModbusControl tst_RegisterBlock tst_NavuSim
  tst_ModbusHandler tst_ModbusHandlerActions tst_ModbusHandlerArchive tst_ModbusHandlerFaults
  tst_ModelChannelsLive tst_TabConnection tst_externalcommand tst_externalcommand_pair tst_statistics
  tst_handler_loop tst_handler_transaction tst_link tst_link_sim
  tst_ModbusLine tst_ModbusHandlerLink tst_ArchiveHandler tst_handler_actions tst_handler_search
  tst_handler_sequences tst_relay_sim tst_values_statuses tst_values_statuses_polling
  tst_handler_stores tst_handler_requests tst_ModelVrDevice tst_ExcelHandler
  tst_VerificationRun tst_TabVerification tst_kr70 tst_auxcalibrator tst_FlukeHandler
  tst_CalibrationProcedures tst_CalibrationMeasurement tst_CalibrationAuxReference tst_TabCalibAuto
)
# Not listed: tst_HartResender. The driver hands HART mode to the bridge with a
# blocking queued call, whose completion the annotations don't order yet, so its
# reports are not real.
[ $# -gt 0 ] && tests=("$@")

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DNAVU_TSAN=ON -DNAVU_SANITIZE=OFF \
      -DNAVU_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
# Only the tests that exist in this tree, and the simulators they start.
known=$(cmake --build "$build" --target help)
targets=(navu-sim hart-sim)
names=()
for t in "${tests[@]}"; do
  if grep -qx "\.\.\. $t" <<<"$known"; then
    targets+=("$t")
    names+=("$t")
  else
    echo "not in this tree: $t"
  fi
done
if [ ${#names[@]} -eq 0 ]; then
  echo "no test to run"
  exit 1
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

regex="^($(IFS='|'; echo "${names[*]}"))\$"
cd "$build"
log="$build/tsan.log"
status=0
ctest -j "$jobs" --output-on-failure --timeout 900 -R "$regex" >"$log" 2>&1 || status=$?
grep -E 'tests passed|tests failed|Total Test time|\*\*\*Failed|Exception' "$log" || true
reports=$(grep -c 'WARNING: ThreadSanitizer' "$log" || true)
echo "ThreadSanitizer reports: $reports (log: $log)"
[ "$status" -eq 0 ] && [ "$reports" -eq 0 ]
