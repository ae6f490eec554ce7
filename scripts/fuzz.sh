#!/usr/bin/env bash
# Builds the host's libFuzzer targets with clang and runs them: first every committed seed once,
# then fuzzing for a bounded time. Usage: scripts/fuzz.sh [-t seconds per target] [target...]
# (default 300 s and every target). What fuzzing finds stays in build/fuzz/corpus/<target>;
# a crashing input is kept under build/fuzz/findings/ and belongs in desktop/fuzz/corpus/<target>/
# together with its fix. Ends with one line per target: runs, executions per second, coverage.
# Exits with the number of targets that failed (100 when the targets do not build).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=300
if [ "${1:-}" = "-t" ]; then
  seconds=$2
  shift 2
fi
targets=("$@")
((${#targets[@]})) || targets=(control_record command_args asset_path)

build=$root/build/fuzz
cmake -S desktop/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-19 >/dev/null || exit 100
cmake --build "$build" -j"${TOVREL_FUZZ_JOBS:-4}" >/dev/null || {
  cmake --build "$build" -j1 | tail -40
  exit 100
}

failed=0
summary=()
for target in "${targets[@]}"; do
  binary=$build/${target}_fuzz
  seeds=$root/desktop/fuzz/corpus/$target
  corpus=$build/corpus/$target
  findings=$build/findings/$target/
  mkdir -p "$corpus" "$findings"
  log=$build/$target.log
  echo "== fuzz $target: seeds, then ${seconds}s"
  # Every seed once on its own: a committed input that crashes fails here, whatever fuzzing finds.
  if ! "$binary" -artifact_prefix="$findings" "$seeds"/* >"$log" 2>&1; then
    tail -30 "$log"
    summary+=("$target: a committed seed fails (see $log)")
    failed=$((failed + 1))
    continue
  fi
  if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings" "$corpus" "$seeds" >"$log" 2>&1; then
    grep -E 'ERROR|SUMMARY|property broken|Test unit written' "$log" | head -20
    summary+=("$target: FAILED, the input is in $findings (log $log)")
    failed=$((failed + 1))
    continue
  fi
  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -1)
  speed=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9a-zA-Z]+' "$log" | tail -1)
  summary+=("$target: ${runs:-?} runs in ${seconds}s, ${speed:-?} exec/s, $cov")
done

printf '%s\n' "${summary[@]}"
exit "$failed"
