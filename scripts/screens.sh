#!/usr/bin/env bash
# Draws every screen a person reaches against dev-service in Chromium, at 1000x720 and 1440x900 in
# light and dark, into build/screens/ with an index page (index.html) that shows them side by side.
#   scripts/screens.sh                          # every screen into build/screens
#   scripts/screens.sh --out build/screens-before
#   scripts/screens.sh --only 'cell-|search'     # the screens whose names match (a regular expression)
# A screen's files keep their names from run to run (scene-launch-plan.1440x900.dark.png), so two
# folders drawn before and after a change can be compared picture by picture.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/screens
only=
while [ $# -gt 0 ]; do
  case $1 in
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    --only) only=${2:?--only needs a pattern}; shift 2 ;;
    -h | --help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "screens.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
mkdir -p "$out"
# A whole run replaces the folder's pictures; a run of some screens replaces only theirs.
[ -z "$only" ] && find "$out" -maxdepth 1 -name '*.png' -delete

start=$SECONDS
status=0
TOVREL_SCREENS_OUT=$out npx playwright test --config playwright.screens.config.ts ${only:+--grep "(^| )($only)"} || status=$?
npx tsx e2e/gallery/gallery.ts "$out"
echo "$(find "$out" -maxdepth 1 -name '*.png' | wc -l) pictures in $out/index.html ($((SECONDS - start)) s)"
exit $status
