#!/usr/bin/env bash
# Builds the threaded tests with ThreadSanitizer in a folder of its own and
# runs them. The distribution's Qt is not instrumented; the test programs make
# its locks, wait conditions, event queues and thread ends visible to the
# sanitizer (tests/support/TsanQtSync.cpp), so every report is a real missing
# hand-over between threads. The programs of ours that the tests start are
# annotated too and write their reports to tsan-reports/ in the build folder;
# they are counted with the tests' own. Run it after every change to threaded
# code.
#
# Environment: NAVU_TSAN_BUILD_DIR (default build-tsan), NAVU_JOBS (default
# nproc). Arguments: test names to run instead of the threaded ones.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NAVU_TSAN_BUILD_DIR:-$root/build-tsan}
jobs=${NAVU_JOBS:-$(nproc)}

# Every test that starts a thread of its own (a driver or handler worker, a
# QThread or std::thread of the test) or a program of ours with threads
# (NAVU_HART). The simulators the tests start are single-threaded; they are
# built with the annotations all the same and report like the programs.
# tst_programstart is left off: it starts the programs under "ulimit -f 0"
# with SIGXFSZ at its default action, to show that they ignore the signal
# themselves. The sanitizer's runtime writes a file of its own (512 KB to
# $TMPDIR/tsan.rodata.<pid>) before main, so the kernel ends the program with
# SIGXFSZ before it can ignore the signal; nothing of ours has run by then.
tests=(
  # framework, metrology
  tst_statistics tst_globaltexts tst_model tst_overlay tst_parameter tst_thermocouple tst_terminationguard
  # Modbus
  tst_ExternalDeviceHandler tst_ModbusControl tst_RegisterBlock tst_NavuSim tst_ModbusLine
  # device
  tst_ModbusHandler tst_ModbusHandlerActions tst_ModbusHandlerArchive tst_ModbusHandlerFaults
  tst_ModbusHandlerLink tst_ModelChannels tst_ModelChannelsLive tst_SettingsChannels tst_TabConnection
  tst_TabSettings tst_TabArchive tst_ArchiveHandler tst_externalcommand tst_externalcommand_pair
  tst_HartResender tst_HartSwitchStop tst_HartRelayLateAnswer tst_HartWindowTitle tst_HartBridgeEndToEnd tst_TabHart
  tst_HartStopTellsEndings
  tst_NavuSimDefaults tst_ModelInfo tst_ModelSettings tst_ModelChannelsShared
  # app
  tst_graphlive tst_tabemulation tst_tabmeasure tst_tabmeasurelink tst_mainwindow tst_menu tst_typednumbers
  tst_closeleave tst_terminate tst_closehart tst_programend tst_settingsroundtrip tst_windowscreen tst_livecolumns
  # HART engine and configurator
  tst_handler_loop tst_handler_transaction tst_link tst_link_sim tst_handler_actions tst_handler_search
  tst_handler_sequences tst_handler_stores tst_handler_requests tst_handler_edits tst_handler_gate_sequences
  tst_handler_choice
  tst_values_statuses
  tst_values_statuses_polling tst_relay_sim tst_lockers tst_main_menu tst_program tst_link_workstation
  tst_hartpage_find_search tst_hartpage_find_info tst_hartpage_find_anycommand tst_hartpage_find_program
  tst_hartpage_config_families tst_hartpage_config_writes tst_hartpage_config_sensor_types
  tst_hartpage_service_values tst_hartpage_service_trimcurrent tst_hartpage_service_sensor tst_hartpage_writes_given
  tst_hartpage_trim_given tst_hartpage_shown_given_1 tst_hartpage_shown_given_2 tst_hartpage_shown_given_3
  tst_hartpage_shown_given_4 tst_hartpage_writes_given_config_b tst_hartpage_writes_given_config_c
  tst_hartpage_writes_given_info tst_hartpage_writes_given_info_b tst_hartpage_writes_given_info_c
  tst_hartpage_writes_given_loop tst_hartpage_writes_given_loop_b tst_hartpage_writes_given_loop_c
  tst_hartpage_writes_given_loop_d tst_hartpage_output_kinds tst_hartpage_writes_given_sensor
  tst_hartpage_writes_given_sensor_b tst_hartpage_writes_given_sensor_c tst_hartpage_writes_given_sensor_d
  tst_hartpage_writes_given_sensor_e tst_hartpage_edits
  tst_hartpage_shown_one_read tst_hartpage_loop_current_unmeasured tst_hartpage_read_own_fields
  tst_hartpage_device_choice tst_hartpage_request_locks tst_hartpage_lock_endings
  tst_leaving tst_hartpage_enter_after_choice tst_hartpage_typed_numbers
  tst_hartpage_hidden_reads tst_hartpage_search_unbound tst_hartpage_config_place
  tst_hartpage_writes_edited tst_hartpage_box_painted tst_hartpage_periodic_refusal
  # verification
  tst_ModelVrDevice tst_ExcelHandler tst_ProtocolScan tst_ProtocolNameDialog tst_CalProtocolFiller
  tst_ModelProtocols tst_VerificationRun tst_TabVerification tst_VerificationClose
  tst_VerificationConf
  # calibration
  tst_kr70 tst_auxcalibrator tst_FlukeHandler tst_CalibrationProcedures tst_CalibrationMeasurement
  tst_CalibrationAuxReference tst_TabCalibAuto tst_calib_model_registers tst_calib_resist_reproduction
  tst_calib_resist_measurement tst_calib_records_store tst_calib_records_run tst_calib_protocol_page
  tst_calib_page_bench tst_calib_page_auto tst_calib_page_window tst_calib_page_program tst_calib_page_close
  tst_calib_records_pending tst_calib_records_pending_file tst_calib_records_progress tst_calib_page_terminate
  tst_calib_page_runwrite
  # graduation
  tst_grad_run tst_grad_handover tst_gradmtx_meter tst_gradmtx_matching tst_gradpage_tab
  tst_gradpage_meterwrite tst_gradpage_meterrelock tst_grad_sensorchange tst_gradpage_meterfit tst_gradpage_columns tst_saved_ports
  tst_grad_namechooser tst_grad_startstop tst_grad_onewindow tst_grad_recordpage
)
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
# The programs the tests start write their reports here (report.<program>.<pid>).
reportdir="$build/tsan-reports"
mkdir -p "$reportdir"
find "$reportdir" -type f -name 'report.*' -delete
status=0
ctest -j "$jobs" --output-on-failure --timeout 900 -R "$regex" >"$log" 2>&1 || status=$?
grep -E 'tests passed|tests failed|Total Test time|\*\*\*Failed|Exception' "$log" || true
reports=$(grep -c 'WARNING: ThreadSanitizer' "$log" || true)
for f in "$reportdir"/report.*; do
  [ -e "$f" ] || continue
  n=$(grep -c 'WARNING: ThreadSanitizer' "$f" || true)
  echo "$n in a started program: $f"
  reports=$((reports + n))
done
echo "ThreadSanitizer reports: $reports (log: $log)"
[ "$status" -eq 0 ] && [ "$reports" -eq 0 ]
