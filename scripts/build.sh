#!/usr/bin/env bash
# Builds the web client and the host into build/desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TOVREL_BUILD_DIR:-build/desktop}
cmake_args=(-S desktop -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
# Tests sign update packages with the fixture key; a release passes its own key.
if [ -n "${TOVREL_UPDATE_PUBKEY:-}" ]; then
  cmake_args+=("-DTOVREL_UPDATE_PUBKEY=$TOVREL_UPDATE_PUBKEY")
elif [ -f desktop/tests/fixtures/update/test.pub ]; then
  cmake_args+=("-DTOVREL_UPDATE_PUBKEY=$(base64 -w0 desktop/tests/fixtures/update/test.pub)")
fi
[ -n "${TOVREL_SERVICE_URL:-}" ] && cmake_args+=("-DTOVREL_SERVICE_URL=$TOVREL_SERVICE_URL")
cmake "${cmake_args[@]}" >/dev/null
if (($#)); then cmake --build "$build" --target "$@"; else cmake --build "$build"; fi
