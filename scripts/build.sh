#!/usr/bin/env bash
# Builds the web client and the host into build/desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
# TOVREL_SANITIZE=1 builds the same program and suites with ASan and UBSan into build/asan; it
# embeds the dist/ that the ordinary build made.
if [ -n "${TOVREL_SANITIZE:-}" ]; then
  build=${TOVREL_BUILD_DIR:-build/asan}
  cmake_args=(-S desktop -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_SANITIZE=ON -DTOVREL_WEB_BUILD=OFF)
else
  build=${TOVREL_BUILD_DIR:-build/desktop}
  cmake_args=(-S desktop -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
# Tests sign update packages with the fixture key; a release passes its own key.
if [ -n "${TOVREL_UPDATE_PUBKEY:-}" ]; then
  cmake_args+=("-DTOVREL_UPDATE_PUBKEY=$TOVREL_UPDATE_PUBKEY")
elif [ -f desktop/tests/fixtures/update/test.pub ]; then
  cmake_args+=("-DTOVREL_UPDATE_PUBKEY=$(base64 -w0 desktop/tests/fixtures/update/test.pub)")
fi
[ -n "${TOVREL_SERVICE_URL:-}" ] && cmake_args+=("-DTOVREL_SERVICE_URL=$TOVREL_SERVICE_URL")
cmake "${cmake_args[@]}" >/dev/null
if (($#)); then cmake --build "$build" --target "$@"; else cmake --build "$build"; fi
