#!/usr/bin/env bash
# Installs everything this project needs on a Debian machine. Safe to run again: it only
# installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git lld
  libgtk-3-dev libwebkit2gtk-4.1-dev libegl-dev libboost1.81-dev libcurl4-openssl-dev nlohmann-json3-dev
  libsodium-dev libbrotli-dev libicu-dev libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth minisign brotli curl procps psmisc unzip zip python3
  chromium chromium-headless-shell chromium-driver fonts-dejavu-core
  clang-19 libclang-rt-19-dev
  libasan8 libubsan1
  # WebKitGTK's MediaRecorder needs its MP4 muxer and AAC encoder: voice input and screen recording.
  gstreamer1.0-plugins-bad
  # A sound server with a sine source stands in for a real microphone in the voice window test.
  pulseaudio pulseaudio-utils
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# The machines come with Node.js 20 and npm; only a machine without them takes Debian's.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  echo "[setup] installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Web client and dev-service dependencies, from the lock file.
stamp=node_modules/.package-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  echo "[setup] npm ci"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$want" >"$stamp"
fi
