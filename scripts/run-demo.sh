#!/usr/bin/env bash
# Runs the built programs: the stand-in server on the demo database (on a free port, the
# payment peer's merchants written into its payment settings), the stand-in payment peer
# (WeChat Pay and Alipay over HTTPS on 127.0.0.1, demo CA and merchants in "paypeer"
# beside the database, made on first use), a second stand-in server
# as the knowledge-base server (its own database "<db>-kb.db" and file store "<db>-kbfiles"
# beside the database, filled by the same demo files, the template files of data/kbm) and
# the client against them; stops them when the client ends and exits with the client's
# status. Without a
# display (or with --smoke) the client runs its smoke mode.
#   scripts/run-demo.sh BUILD_DIR [--db FILE] [--settings DIR] [--smoke [DIR]]
set -euo pipefail
BUILD_DIR="$1"
shift
BIN="$(cd "$BUILD_DIR/bin" && pwd)"
DATA="${XDG_DATA_HOME:-$HOME/.local/share}/qelhis"
DB="$DATA/demo.db"
SETTINGS=""
SMOKE=""
SMOKE_DIR=""
while [ $# -gt 0 ]; do
  case "$1" in
    --db) DB="$2"; shift 2 ;;
    --settings) SETTINGS="$2"; shift 2 ;;
    --smoke)
      SMOKE=1
      if [ $# -gt 1 ] && [ "${2#-}" = "$2" ]; then SMOKE_DIR="$2"; shift; fi
      shift ;;
    *) echo "run-demo.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then SMOKE=1; fi
mkdir -p "$(dirname "$DB")"
export LC_CTYPE="${LC_CTYPE:-C.UTF-8}"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/qelhis-run.XXXXXX")"
SERVER_PID=""
PAYPEER_PID=""
KB_PID=""
cleanup() {
  for pid in $SERVER_PID $PAYPEER_PID $KB_PID; do
    kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

# The port a program announces in its log ("listening on ADDRESS:PORT"), waited for up to
# 30 s while the program lives; without one, the log goes to standard error and the
# function fails (which ends this script).
wait_for_port() {
  local what="$1" log="$2" pid="$3" port=""
  for _ in $(seq 1 300); do
    port="$(sed -n 's/.*listening on [^ ]*:\([0-9][0-9]*\).*/\1/p' "$log" | head -n1 || true)"
    [ -n "$port" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "$what did not start:" >&2
    cat "$log" >&2
    return 1
  fi
  printf '%s' "$port"
}

# Sets KEY=VALUE in [SECTION] of an INI file (names in any letter case), adding the section
# or the key when missing.
ini_set() {
  local file="$1" section="$2" key="$3" value="$4"
  touch "$file"
  awk -v s="$section" -v k="$key" -v v="$value" '
    BEGIN { ls = "[" tolower(s) "]"; lk = tolower(k); inside = 0; done = 0 }
    { line = $0; sub(/\r$/, "", line); t = line; gsub(/^[ \t]+|[ \t]+$/, "", t) }
    t ~ /^\[/ { if (inside && !done) { print k "=" v; done = 1 }; inside = (tolower(t) == ls) }
    inside && !done && tolower(t) ~ ("^" lk "[ \t]*=") { print k "=" v; done = 1; next }
    inside && done && tolower(t) ~ ("^" lk "[ \t]*=") { next }
    { print }
    END { if (!done) { if (!inside) print "[" s "]"; print k "=" v } }
  ' "$file" >"$file.tmp" && mv "$file.tmp" "$file"
}

# The payment peer's demo folder beside the database (CA, certificates, keys,
# merchants.json) is made once; the server writes its merchants into the demo's payment
# settings (flow parameters 103 and 104) on every start.
PAYPEER="$(cd "$(dirname "$DB")" && pwd)/paypeer"
"$BIN/qelpaypeer" --init-demo "$PAYPEER"

# The log exists before the server starts: the background child opens its redirection
# only after the fork, and a first look that found no file ended the script under set -e.
: >"$WORK/server.log"
"$BIN/qelappserver" --db "$DB" --port 0 --log-level error --pay-merchants "$PAYPEER" \
  2>"$WORK/server.log" &
SERVER_PID=$!
PORT="$(wait_for_port "The server" "$WORK/server.log" "$SERVER_PID")"
echo "qelappserver on $DB, port $PORT"

# The knowledge-base server: the template library the download window (80129001) browses
# and the template export sends packages to; its files are the demo's template files.
KB_DB="${DB%.db}-kb.db"
KB_FILES="${DB%.db}-kbfiles"
mkdir -p "$KB_FILES/KBM/mould"
cp -R "$(cd "$(dirname "$0")/.." && pwd)/data/kbm/." "$KB_FILES/KBM/mould/"
: >"$WORK/kb-server.log"
"$BIN/qelappserver" --db "$KB_DB" --files "$KB_FILES" --port 0 --log-level error \
  2>"$WORK/kb-server.log" &
KB_PID=$!
KB_PORT="$(wait_for_port "The knowledge-base server" "$WORK/kb-server.log" "$KB_PID")"
echo "qelappserver (knowledge base) on $KB_DB, port $KB_PORT"

# The payment peer on its demo folder; its log of every call stays there until the next run.
# Its orders live in memory: the demo database's own WeChat deposit (stay 1100201, 500.00)
# is booked as paid each run, so it can be paid back to the payer.
: >"$PAYPEER/paypeer.log"
"$BIN/qelpaypeer" --port 0 --cert "$PAYPEER/server.pem" --key "$PAYPEER/server-key.pem" \
  --ca "$PAYPEER/ca.pem" --merchants "$PAYPEER/merchants.json" \
  --paid-order "wechat:1990000001:QEL1460302:4200001460302:50000" 2>"$PAYPEER/paypeer.log" &
PAYPEER_PID=$!
PAY_PORT="$(wait_for_port "The payment peer" "$PAYPEER/paypeer.log" "$PAYPEER_PID")"
echo "qelpaypeer on https://127.0.0.1:$PAY_PORT (log: $PAYPEER/paypeer.log)"

# The client's settings folder: the server list, the module libraries, the demo skin.
if [ -z "$SETTINGS" ]; then
  if [ -n "$SMOKE" ]; then SETTINGS="$WORK/client"; else SETTINGS="$DATA/client"; fi
fi
mkdir -p "$SETTINGS"
ln -sfn "$BIN/skin" "$SETTINGS/skin"
ln -sfn "$BIN/reports" "$SETTINGS/reports"
CONF="$SETTINGS/qelclient3.conf"
if ! grep -q '^\[Modules\]' "$CONF" 2>/dev/null; then
  printf '[Modules]\nNames=QelDemo.dll\n\n[mySkin]\nDefaultFile=Default.skin\n' >>"$CONF"
fi
# Every run: the demo module and the module libraries built so far.
echo "Modules: $("$(dirname "$0")/demo-modules.sh" "$BIN" "$CONF")"
# Every run: the payment clients' hosts and trust point at the payment peer.
ini_set "$CONF" Payment WeChatPayHost "https://127.0.0.1:$PAY_PORT"
ini_set "$CONF" Payment AlipayGateway "https://127.0.0.1:$PAY_PORT/gateway.do"
ini_set "$CONF" Payment TrustedCAFile "$PAYPEER/ca.pem"
ini_set "$CONF" Payment AlipayPublicKeyFile "$PAYPEER/alipay/gateway_public_key.pem"
ini_set "$CONF" Payment MerchantKeyFolder "$PAYPEER"
# The demo interface of the catalogue windows (connector number 135 on the test connector
# library) loads at login when the library is built; the value is the scrambled "135".
if [ -f "$BIN/libqelfakeconn.so" ]; then ini_set "$CONF" user Connector "YqYB"; fi
# Every run: the knowledge-base server of this site (a site setting; there is no built-in
# address).
ini_set "$CONF" KnowledgeBase Server "ip:127.0.0.1,Port:$KB_PORT,"
LOCAL="$SETTINGS/hisLocalParam.conf"
[ -f "$LOCAL" ] || printf 'SearchType=1\nlockScreenTimes=30\n' >"$LOCAL"

ARGS=(--settings "$SETTINGS" --host "127.0.0.1:$PORT=演示服务器")
status=0
if [ -n "$SMOKE" ]; then
  # A new private folder: a name someone else made before is never written into.
  [ -n "$SMOKE_DIR" ] ||
    SMOKE_DIR="$(mktemp -d "${TMPDIR:-/tmp}/qelclient-smoke-$(date +%Y%m%d-%H%M%S)-XXXXXX")"
  mkdir -p "$SMOKE_DIR"
  echo "Smoke run (no display): pictures and summary in $SMOKE_DIR"
  # The demo account's login goes through a private hand-over file (mktemp makes it 0600),
  # which the client deletes on reading; never the command line.
  HANDOVER="$(mktemp "${TMPDIR:-/tmp}/qelhis-login-XXXXXX")"
  printf '%s' "用户名:demo,密码:demo123,类型:1," >"$HANDOVER"
  QEL_LOGIN_HANDOVER="$HANDOVER" \
    "$BIN/qelclient" "${ARGS[@]}" --smoke "$SMOKE_DIR" || status=$?
  rm -f "$HANDOVER"
  echo "Smoke pictures and summary: $SMOKE_DIR (status $status)"
else
  echo "Log in as demo / demo123 (or admin / admin123)."
  "$BIN/qelclient" "${ARGS[@]}" || status=$?
fi
exit "$status"
