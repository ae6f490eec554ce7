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
  # TOVREL_WEB_BUILD=OFF embeds the dist/ that is there, for a caller that has just built it.
  cmake_args=(-S desktop -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DTOVREL_WEB_BUILD=${TOVREL_WEB_BUILD:-ON}")
fi
# The update key is a release setting: a build without TOVREL_UPDATE_PUBKEY trusts no key (its
# update commands refuse). Passed every time, so a build folder never keeps an earlier key.
cmake_args+=("-DTOVREL_UPDATE_PUBKEY=${TOVREL_UPDATE_PUBKEY:-}")
[ -n "${TOVREL_SERVICE_URL:-}" ] && cmake_args+=("-DTOVREL_SERVICE_URL=$TOVREL_SERVICE_URL")
cmake "${cmake_args[@]}" >/dev/null
if (($#)); then cmake --build "$build" --target "$@"; else cmake --build "$build"; fi
