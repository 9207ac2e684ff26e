#!/usr/bin/env bash
# Installs what is missing, builds, and starts what the system has so far.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD"
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
if [ -x "$BUILD_DIR/bin/qelappserver" ]; then
  exec "$BUILD_DIR/bin/qelappserver" "$@"
fi
echo "Built. There is no program to start yet."
