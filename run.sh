#!/usr/bin/env bash
# Installs what is missing, builds, and starts the stand-in application server on the
# demo database, which is created with its demo content on first start.
#   ./run.sh                      database in ~/.local/share/qelhis/demo.db
#   ./run.sh /path/to/file.db     another database file
#   ./run.sh [file] --port 6609   further options go to qelappserver (see --help)
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$PWD"
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the programs this command runs; the tests are built by ./test.sh.
cmake --build "$BUILD_DIR" -j"$(nproc)" --target qelappserver

DB="${XDG_DATA_HOME:-$HOME/.local/share}/qelhis/demo.db"
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  DB="$1"
  shift
fi
mkdir -p "$(dirname "$DB")"
export LC_CTYPE="${LC_CTYPE:-C.UTF-8}"

echo "Starting qelappserver on $DB (the client is not built yet)."
echo "Stop the server with Ctrl+C."
exec "$BUILD_DIR/bin/qelappserver" --db "$DB" "$@"
