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

scripts/setup.sh
echo "[run] building the web client for $service"
export VITE_TOVREL_SERVER="$service"
npm run --silent build
has_display=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  has_display=1
  # The host build embeds dist/ only when its web-build stamp is stale; drop the stamp so the
  # window gets the client just built for this service address, not an earlier build's.
  rm -f "${TOVREL_BUILD_DIR:-build/desktop}/web-build.stamp"
  TOVREL_SERVICE_URL="$service" scripts/build.sh Tovrel
fi

mkdir -p build
PORT="$port" node --import tsx dev-service/main.ts --dev >"$log" 2>&1 &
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
  "${TOVREL_BUILD_DIR:-build/desktop}/Tovrel"
else
  echo "[run] no display: open $service/ in a browser to use the client; Ctrl-C stops dev-service"
  wait "$service_pid"
fi
