#!/usr/bin/env bash
# Builds the web client and the host into build/desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TOVREL_BUILD_DIR:-build/desktop}
cmake_args=(-S desktop -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
# The update key is a release setting: a build without TOVREL_UPDATE_PUBKEY trusts no key (its
# update commands refuse). Passed every time, so a build folder never keeps an earlier key.
cmake_args+=("-DTOVREL_UPDATE_PUBKEY=${TOVREL_UPDATE_PUBKEY:-}")
[ -n "${TOVREL_SERVICE_URL:-}" ] && cmake_args+=("-DTOVREL_SERVICE_URL=$TOVREL_SERVICE_URL")
cmake "${cmake_args[@]}" >/dev/null
if (($#)); then cmake --build "$build" --target "$@"; else cmake --build "$build"; fi
