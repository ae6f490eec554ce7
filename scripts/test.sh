#!/usr/bin/env bash
# Sets up, builds and runs every check: type check and lint of the TypeScript, the host's CTest
# suites (window tests under Xvfb), the same suites built with ASan and UBSan, bounded fuzzing of
# the host's readers, the web client's Vitest suites and the Playwright flows.
# Stages that do not need each other run side by side in lanes (see `lane`); each lane's output is
# printed whole when its group ends. Prints how long each stage took (a lane's stages each for
# itself) and ends with one line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$root/build/test-results
mkdir -p "$out"

scripts/setup.sh || { echo "0 passed, 1 failed"; exit 1; }

passed=0
failed=0
add() { passed=$((passed + $1)); failed=$((failed + $2)); }
# A check without test counts of its own counts as one: passed when it exits 0.
check() { if "$@"; then add 1 0; else add 0 1; fi; }

timings=()
stage_name=""
stage_start=0
stage() {
  stage_end
  stage_name=$1
  stage_start=$SECONDS
  echo "== $stage_name"
}
stage_end() {
  [ -n "$stage_name" ] && timings+=("$(printf '%5ds  %s' $((SECONDS - stage_start)) "$stage_name")")
  stage_name=""
}

# A lane runs its stages (a function) in the background with counts and stage times of its own;
# its output goes to a log of its own, so lanes side by side do not interleave. `join_lanes` waits
# for every lane started, prints their logs in the order started, and adds their counts and times.
lanes=()
lane() {
  local name=$1
  shift
  stage_end
  (
    passed=0 failed=0 timings=() stage_name=""
    "$@" >"$out/lane-$name.log" 2>&1
    stage_end
    echo "$passed $failed" >"$out/lane-$name.counts"
    : >"$out/lane-$name.times"
    ((${#timings[@]})) && printf '%s\n' "${timings[@]}" >"$out/lane-$name.times"
  ) &
  lanes+=("$name")
}
join_lanes() {
  local name p f
  echo "== side by side: ${lanes[*]}"
  wait
  for name in "${lanes[@]}"; do
    echo "== lane: $name"
    cat "$out/lane-$name.log"
    if read -r p f <"$out/lane-$name.counts"; then add "$p" "$f"; else add 0 1; fi
    mapfile -t -O "${#timings[@]}" timings <"$out/lane-$name.times"
  done
  lanes=()
}
rm -f "$out"/lane-*

type_check() {
  stage "type check"
  check npx tsc --noEmit -p tsconfig.json
}

# The layers of the client's folders and the circles of imports: .dependency-cruiser.cjs.
lint() {
  stage "lint"
  check npx eslint --max-warnings=0 src dev-service e2e scripts
  check npx depcruise src dev-service --output-type err
}

# The client, then the host that embeds it; the host built with the sanitizers embeds the same
# client, so its lane waits for that build's mark. The two host builds share the machine with each
# other and with the checks and unit tests beside them, so each keeps to half the processors (which
# also bounds the memory that compiling takes).
host_jobs=$((($(nproc) + 1) / 2))
builds() {
  stage "web client build"
  if npm run --silent build; then touch "$out/built-web"; else add 0 1; touch "$out/built-web-failed"; return; fi
  stage "host build"
  if CMAKE_BUILD_PARALLEL_LEVEL=$host_jobs TOVREL_WEB_BUILD=OFF scripts/build.sh; then
    touch "$out/built-host"
  else
    add 0 1
  fi
}
# The flows' own build of the client (its service address is the serving port's).
e2e_client_build() {
  stage "end-to-end client build"
  if npx tsx e2e/buildClient.ts; then touch "$out/built-e2e"; else add 0 1; fi
}
sanitizer_build() {
  stage "host build (sanitizers)"
  while [ ! -f "$out/built-web" ]; do
    [ -f "$out/built-web-failed" ] && return
    sleep 1
  done
  if CMAKE_BUILD_PARALLEL_LEVEL=$host_jobs TOVREL_SANITIZE=1 scripts/build.sh; then touch "$out/built-asan"; else add 0 1; fi
}

# Runs one build's CTest suites under Xvfb and adds their counts; further arguments go to CTest.
host_tests() {
  local build=$1 log=$2
  shift 2
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300 "$@" | tee "$log"
  local line total bad
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [ -n "$line" ]; then
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
    add $((total - bad)) "$bad"
  else
    add 0 1
  fi
}

# The same suites built with AddressSanitizer and UndefinedBehaviorSanitizer: any report ends its
# test process, so the test fails. Stacks are unwound fully on every allocation, so that leaks
# inside system libraries built without frame pointers match their suppressions.
# Left out of it: tests whose point is a volume or a time that this unwinding stretches many times
# over; both run in the ordinary build above.
#  - 200,000 files made and searched (minutes under the sanitizers);
#  - /health answering within a second behind 2,000 idle connections.
sanitizer_skips=(-E '^(HostSearchFiles\.StopsAtTheEntryCapOfARealTree|BridgeLimits\.IdleConnectionsCannotStarveTheProcess)$')

# Every committed seed once, then each target fuzzed for a short bounded time (one process at a
# time, so it can share the machine with the unit tests).
fuzzing() {
  stage "fuzzing"
  local targets=3 bad
  scripts/fuzz.sh -t "${TOVREL_FUZZ_SECONDS:-30}"
  bad=$?
  ((bad > targets)) && bad=$targets
  add $((targets - bad)) "$bad"
}

web_unit_tests() {
  stage "web client tests"
  rm -f "$out/vitest.json"
  npx vitest run --passWithNoTests --reporter=default --reporter=json --outputFile.json="$out/vitest.json"
  if [ -f "$out/vitest.json" ]; then
    if read -r p f < <(npx tsx scripts/testCounts.ts vitest "$out/vitest.json"); then add "$p" "$f"; else add 0 1; fi
  else
    add 0 1
  fi
}

# Whatever only needs the processor runs side by side: the checks, the unit tests, fuzzing and the
# builds. The suites that wait on windows, pages and timers come after, with nothing
# heavy beside them: a busy machine throws their waits, not their logic.
rm -f "$out"/built-*
lane "type check" type_check
lane "lint" lint
lane "web client tests" web_unit_tests
lane "fuzzing" fuzzing
lane "builds" builds
lane "sanitizer build" sanitizer_build
lane "end-to-end client build" e2e_client_build
join_lanes

# The two builds' suites side by side, each on half the processors.
host_suites() {
  stage "host tests"
  host_tests build/desktop "$out/ctest.log" -j"$host_jobs"
}
sanitizer_suites() {
  stage "host tests (sanitizers)"
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0 \
    LSAN_OPTIONS=suppressions=$root/desktop/tests/sanitizers/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    host_tests build/asan "$out/ctest-sanitizers.log" -j"$host_jobs" "${sanitizer_skips[@]}"
}
[ -f "$out/built-host" ] && lane "host tests" host_suites
[ -f "$out/built-asan" ] && lane "host tests (sanitizers)" sanitizer_suites
join_lanes

# The flows, several workers each with a dev-service of its own (e2e/fixtures.ts).
if compgen -G "e2e/*.spec.ts" >/dev/null; then
  stage "end-to-end tests"
  rm -f "$out/playwright.json"
  TOVREL_E2E_CLIENT_BUILT=$([ -f "$out/built-e2e" ] && echo 1) PLAYWRIGHT_JSON_OUTPUT_NAME="$out/playwright.json" \
    npx playwright test --reporter=list,json
  if [ -f "$out/playwright.json" ]; then
    if read -r p f < <(npx tsx scripts/testCounts.ts playwright "$out/playwright.json"); then add "$p" "$f"; else add 0 1; fi
  else
    add 0 1
  fi
fi
stage_end

echo "== stage times"
printf '%s\n' "${timings[@]}"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
