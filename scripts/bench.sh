#!/usr/bin/env bash
# Prints performance figures. Never fails a build: each section reports its own trouble and the
# script always ends with status 0. Sections are added by the areas they measure, at the end.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${TOVREL_BUILD_DIR:-build/desktop}

# A scratch folder, in memory when the machine has one.
scratch_root=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_root=/dev/shm
scratch=$(mktemp -d "$scratch_root/tovrel-bench-XXXXXX")
# Whatever a section does, the script ends with status 0.
trap 'rm -rf "$scratch"; exit 0' EXIT

millis() { echo $(($(date +%s%N) / 1000000)); }

echo "== embedded web client (asset serving; start to first paint under Xvfb)"
if scripts/build.sh startup_bench >/dev/null 2>&1; then
  "$build/startup_bench" --assets || echo "startup_bench failed"
  for run in 1 2 3; do
    XDG_CONFIG_HOME="$scratch/startup-config" timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" \
      "$build/startup_bench" || echo "startup_bench failed"
  done
else
  echo "startup_bench did not build"
fi

echo "== file search (host_search_files beside find, 200,000 entries in $scratch_root)"
if scripts/build.sh host_search_bench >/dev/null 2>&1; then
  "$build/host_search_bench" "$scratch/tree" 3 || echo "host_search_bench failed"
  best=
  for run in 1 2 3; do
    start=$(millis)
    count=$(find "$scratch/tree" -iname '*.log' | wc -l)
    took=$(($(millis) - start))
    echo "find run $run: $took ms, $count matches"
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  echo "find best: $best ms"
else
  echo "host_search_bench did not build"
fi

echo "== command round trip (page -> bridge -> dispatcher -> page, in the real window under Xvfb)"
if scripts/build.sh bridge_bench >/dev/null 2>&1; then
  XDG_CONFIG_HOME="$scratch/config" timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bridge_bench" ||
    echo "bridge_bench failed"
else
  echo "bridge_bench did not build"
fi

echo "== control interface (GET /health, 64 concurrent keep-alive connections)"
if scripts/build.sh control_bench >/dev/null 2>&1; then
  timeout 60 "$build/control_bench" || echo "control_bench failed"
else
  echo "control_bench did not build"
fi

echo "== cell content (a 200 KB note through MarkdownView; packGrid over 1,000 cells)"
timeout 300 npx vitest bench --run src/cells/cells.bench.tsx 2>&1 | grep -E '·|name' || echo "cell benchmarks failed"

echo "== turn stream reader (5 MB of deltas and one 8 MB frame, 1 KB chunks, beside TextDecoder alone)"
timeout 300 npx vitest bench --run src/conversation/turnStream.bench.ts 2>&1 | grep -E '·|name' || echo "turn stream benchmarks failed"
