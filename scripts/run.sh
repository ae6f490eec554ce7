#!/usr/bin/env bash
# Sets up, builds and runs Tovrel.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/desktop/Tovrel
