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

# Two sides' runs, one file each of figure lines "label: number unit ...": the median of each
# label over the runs, the first side beside the second, and their ratio.
median_table() {
  awk -F': ' -v left="$1" -v right="$2" '
    function median(list,   parts, n, i, j, t) {
      n = split(list, parts, " ")
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (parts[j] + 0 < parts[i] + 0) { t = parts[i]; parts[i] = parts[j]; parts[j] = t }
      return n ? parts[int((n + 1) / 2)] : ""
    }
    FNR == 1 { side++ }
    NF >= 2 && $2 ~ /^[0-9.]+ / {
      split($2, words, " ")
      if (!(($1) in unit)) { order[++labels] = $1; unit[$1] = words[2] }
      values[side, $1] = values[side, $1] " " words[1]
    }
    END {
      width = 40
      for (i = 1; i <= labels; i++) if (length(order[i]) > width) width = length(order[i])
      printf "%-*s %16s %16s %7s\n", width, "median of 3 runs", left, right, "ratio"
      for (i = 1; i <= labels; i++) {
        label = order[i]; l = median(values[1, label]); r = median(values[2, label])
        ratio = (l != "" && r + 0 > 0) ? sprintf("%.2f", l / r) : "-"
        printf "%-*s %9s %-6s %9s %-6s %7s\n", width, label, l, unit[label], r, unit[label], ratio
      }
    }' "$3" "$4"
}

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

echo "== command round trip (page -> bridge -> dispatcher -> page in the real window, beside a bare WebKitGTK page)"
# The floor is a bare WebKitGTK page whose script-message handler reads the call as JSON and answers
# at once; both run the same measures. Runs alternate, three of each, and the table shows medians.
if scripts/build.sh bridge_bench bridge_floor_bench >/dev/null 2>&1; then
  mkdir -p "$scratch/home"
  answer_file="$scratch/home/answer.txt"
  yes 'a line of text read back through the bridge, 0123456789' | head -c 4194304 >"$answer_file"
  : >"$scratch/bridge.txt"
  : >"$scratch/floor.txt"
  for run in 1 2 3; do
    HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" timeout 120 \
      xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bridge_bench" "$answer_file" 2>/dev/null |
      tee -a "$scratch/bridge.txt" | sed "s/^/bridge run $run: /" || echo "bridge_bench failed"
    timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bridge_floor_bench" "$answer_file" 2>/dev/null |
      tee -a "$scratch/floor.txt" | sed "s/^/floor run $run: /" || echo "bridge_floor_bench failed"
  done
  median_table bridge floor "$scratch/bridge.txt" "$scratch/floor.txt"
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
timeout 300 npx vitest bench --run src/conversationModel/turnStream.bench.ts 2>&1 | grep -E '·|name' || echo "turn stream benchmarks failed"

echo "== SQL statement analysis (0.5 MB beside 5 MB of statements, both dialects)"
timeout 300 npx vitest bench --run src/conversationModel/sql.bench.ts 2>&1 | grep -E '·|name' || echo "SQL analysis benchmarks failed"

echo "== scene tree (a world of 2,000 scenes beside one of 20: render, and sections with folders folded and open)"
timeout 300 npx vitest bench --run src/shell/sceneTree.bench.tsx 2>&1 | grep -E '·|name' || echo "scene tree benchmarks failed"

echo "== cell grid (a scene of 500 cells beside one of 20: first render, and one drag step's regroup, pack and hit test)"
timeout 300 npx vitest bench --run src/cells/grid.bench.tsx 2>&1 | grep -E '·|name' || echo "cell grid benchmarks failed"

echo "== scene page (time to the first tiles of a scene of 500 cells beside one of 20, from the cache and from the service)"
timeout 300 npx vitest bench --run src/scene/scenePage.bench.tsx 2>&1 | grep -E '·|name|opening' || echo "scene page benchmarks failed"

echo "== cell grid in Chromium (a scene of 500 cells beside one of 20: navigation to every tile placed, frame times while dragging a tile)"
timeout 900 unshare -n sh -c 'ip link set lo up && exec npx playwright test --config playwright.bench.config.ts e2e/cellGridDrag.bench.ts --reporter=line' 2>&1 |
  grep -E '^cell grid [0-9]+ cells' || echo "cell grid drag benchmark failed"

echo "== line diff of the change view beside jsdiff, and days and weeks of a timeline"
timeout 300 npx vitest bench --run src/activity/lineDiff.bench.ts 2>&1 | grep -E '·|name' || echo "activity benchmarks failed"

echo "== conversation view (Chromium, 1,000 messages: typing, streamed deltas, snapshot to paint)"
timeout 600 npx playwright test --config playwright.bench.config.ts e2e/conversationView.bench.ts --reporter=line 2>&1 |
  grep -E '^(typing|streamed delta|snapshot of)' || echo "conversation view benchmark failed"

echo "== meeting capture (down16k per 128-frame quantum; a 30 s call from Chromium while the canvas scrolls)"
timeout 300 npx vitest bench --run src/composer/down16k.bench.ts 2>&1 | grep -E '·|name' || echo "down16k benchmark failed"
timeout 600 unshare -n sh -c 'ip link set lo up && exec npx playwright test --config playwright.bench.config.ts --reporter=line e2e/meeting.bench.ts' 2>&1 |
  grep -E '^meeting:' || echo "meeting call benchmark failed"

echo "== folder upload (a picked folder zipped in Chromium and sent to dev-service; zip -r -6, zip -0 and curl -T beside it)"
timeout 1800 unshare -n sh -c 'ip link set lo up && exec npx tsx e2e/folderUpload.bench.ts "$0"' "$scratch/folder-upload" 2>&1 ||
  echo "folder upload benchmark failed"

echo "== members editor (2,000 people beside 50: first render to its rows, keystroke to the matching world members)"
timeout 300 npx vitest bench --run src/people/membersEditor.bench.tsx 2>&1 | grep -E '·|name|people' || echo "members editor benchmarks failed"

echo "== plan interpreter (2,000 nodes with 1,500 calls beside a plain walk of the same nodes; 4,000 nodes)"
timeout 300 npx vitest bench --run src/conversationModel/planModel.bench.ts 2>&1 | grep -E '·|name' || echo "plan interpreter benchmarks failed"

echo "== provider page filter (Chromium, 2,000 items: keystroke to next paint, beside a plain DOM list of the same names)"
timeout 600 unshare -n sh -c 'ip link set lo up && exec npx playwright test --config playwright.bench.config.ts e2e/providerFilter.bench.ts --reporter=line' 2>&1 |
  grep -E '^provider filter' || echo "provider filter benchmark failed"

echo "== logo editor (Chromium: a 6,000 x 4,000 PNG beside a 400 x 400 one, to the first result and over 20 slider steps)"
timeout 600 unshare -n sh -c 'ip link set lo up && exec npx playwright test --config playwright.bench.config.ts e2e/designLogo.bench.ts --reporter=line' 2>&1 |
  grep -E '^logo editor' || echo "logo editor benchmark failed"

echo "== turn cards (Chromium, 60 cells under one turn: the working row, then the grid; with and without reduced motion)"
timeout 900 unshare -n sh -c 'ip link set lo up && exec npx playwright test --config playwright.bench.config.ts e2e/turnCards.bench.ts --reporter=line' 2>&1 |
  grep -E '^turn cards' || echo "turn cards benchmark failed"

echo "== screens in the desktop window beside Chromium (turn cards, a drag across 500 cells, typing under 1,000 messages)"
# Each screen's page probe (e2e/screens) is bundled once and run by both: the window under Xvfb on
# its default compositing road, Chromium with the flows' flags (--disable-gpu). Runs alternate,
# three of each, and the table shows medians. The machine may be shared: its load comes first.
echo "load average: $(cat /proc/loadavg)"
if scripts/build.sh window_bench >/dev/null 2>&1; then
  figure='^[a-z][^:]*: [0-9.]+ [a-z]+$'
  for screen in turnCards cellGridDrag conversationTyping; do
    echo "-- $screen"
    probe="$scratch/$screen.js"
    if ! npx esbuild "e2e/screens/$screen.ts" --bundle --format=iife --log-level=error --outfile="$probe"; then
      echo "the $screen probe did not bundle"
      continue
    fi
    : >"$scratch/window.txt"
    : >"$scratch/chromium.txt"
    for run in 1 2 3; do
      timeout 900 unshare -n sh -c 'ip link set lo up && exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$1"' \
        "$build/window_bench" "$probe" >"$scratch/run.txt" 2>"$scratch/run-errors.txt" || echo "window run $run failed"
      [ "$run" = 1 ] && grep -m1 '^\[webview\] compositing' "$scratch/run-errors.txt"
      grep -vE "$figure" "$scratch/run.txt" | head -5
      grep -E "$figure" "$scratch/run.txt" | tee -a "$scratch/window.txt" | sed "s/^/window run $run: /"
      TOVREL_SCREEN_PROBE="$probe" timeout 900 unshare -n sh -c \
        'ip link set lo up && exec npx playwright test --config playwright.bench.config.ts e2e/screenPair.bench.ts --reporter=line' \
        >"$scratch/run.txt" 2>&1 || { echo "chromium run $run failed:"; tail -20 "$scratch/run.txt"; }
      grep -E "$figure" "$scratch/run.txt" | tee -a "$scratch/chromium.txt" | sed "s/^/chromium run $run: /"
    done
    median_table window chromium "$scratch/window.txt" "$scratch/chromium.txt"
  done
else
  echo "window_bench did not build"
fi

echo "== search over a large workspace (5,000 scenes, 50,000 cells, 5,000 jobs: index build, ranking per keystroke, beside a substring filter)"
timeout 300 npx vitest bench --run src/search/search.bench.ts 2>&1 | grep -E '·|name' || echo "search benchmarks failed"
timeout 900 unshare -n sh -c 'ip link set lo up && exec npx playwright test --config playwright.bench.config.ts e2e/searchSpotlight.bench.ts --reporter=line' 2>&1 |
  grep -E '^search [0-9]+ scenes' || echo "search spotlight benchmark failed"
