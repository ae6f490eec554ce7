#!/usr/bin/env bash
# Sets up, builds and runs Tovrel against dev-service, the local stand-in for the Tovrel service:
# dev-service runs in the background on PORT (default 8787) and the host window shows the client
# pointed at it. Without a display the client is served by dev-service in a browser instead, and
# the address to open is printed. Sign in with "Dev sign-in (localhost)" in the window, or with the
# sign-in page's button in a browser.
set -euo pipefail
cd "$(dirname "$0")/.."

port=${PORT:-8787}
service="http://127.0.0.1:$port"
log=build/dev-service.log
# A build of the client and the host of its own, pointed at dev-service, so dist/ and
# build/desktop stay as the tests expect them.
run_dist=$PWD/build/run-dist
run_build=build/run-desktop

scripts/setup.sh
echo "[run] building the web client for $service"
VITE_TOVREL_SERVER="$service" npx vite build --outDir "$run_dist" --emptyOutDir --logLevel warn
has_display=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  has_display=1
  cmake -S desktop -B "$run_build" -G Ninja -DTOVREL_DIST_DIR="$run_dist" -DTOVREL_WEB_BUILD=OFF >/dev/null
  # The host re-embeds its client only when the web-build stamp is stale. It embeds the client just
  # built: build.sh would otherwise build the client again, into dist/.
  rm -f "$run_build/web-build.stamp"
  TOVREL_BUILD_DIR="$run_build" TOVREL_SERVICE_URL="$service" TOVREL_WEB_BUILD=OFF scripts/build.sh Tovrel
fi

mkdir -p build
PORT="$port" node --import tsx dev-service/main.ts --dev --dist "$run_dist" >"$log" 2>&1 &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true' EXIT INT TERM

for _ in $(seq 1 100); do
  if ! kill -0 "$service_pid" 2>/dev/null; then
    echo "[run] dev-service did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  curl -fsS "$service/health" >/dev/null 2>&1 && break
  sleep 0.1
done
echo "[run] dev-service on $service (log: $log)"

if ((has_display)); then
  "$run_build/Tovrel"
else
  echo "[run] no display: open $service/ in a browser to use the client; Ctrl-C stops dev-service"
  wait "$service_pid"
fi
