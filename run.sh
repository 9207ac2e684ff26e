#!/usr/bin/env bash
# Installs what is missing, builds the programs, starts the stand-in application server
# on the demo database (created with its demo content on first start), the stand-in
# payment peer and the client.
# Without a display the client runs its smoke mode: it logs in as the demo user, opens
# every window that user may open, writes a picture of each and a summary into a folder
# it prints, and exits non-zero when a window fails.
#   ./run.sh                      database in ~/.local/share/qelhis/demo.db
#   ./run.sh --db /path/to.db     another database file
#   ./run.sh --smoke [DIR]        the smoke mode even with a display
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$PWD"
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the programs this command runs (qel_modules: every module library; QelImaging: the
# imaging connector the demo's connector rows name; the print service and the connectivity
# check the client starts; the stand-in payment peer); the tests are built by ./test.sh.
cmake --build "$BUILD_DIR" -j"$(nproc)" --target qelappserver qelpaypeer qelclient qel_modules \
  QelImaging demo_skin demo_reports qelreportsvc qelprobe
# The test connector library stands in for the demo interface of the catalogue windows.
cmake --build "$BUILD_DIR" -j"$(nproc)" --target qelfakeconn
exec ./scripts/run-demo.sh "$BUILD_DIR" "$@"
