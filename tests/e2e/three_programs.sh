#!/usr/bin/env bash
# The three programs together: velmora-server on loopback with bots, orsetta
# pressing start by itself, velmora started by orsetta. Passes when velmora has
# logged in (the server logs our account's login and seat, and orsetta hears
# 771 twice: once when the login packet went out, once when it was accepted),
# has asked orsetta to restore itself over the lobby link, is still
# running, and everything stops when orsetta is told to quit.
#
#   three_programs.sh BIN_DIR WORK_DIR
# Exits 77 (skipped) while one of the programs is not built yet.
set -uo pipefail

BIN=$1
WORK=$2
HERE=$(cd "$(dirname "$0")" && pwd)
ACCOUNT=e2e
DEADLINE_S=30

for program in velmora-server orsetta velmora; do
  if [ ! -x "$BIN/$program" ]; then
    echo "skipped: $BIN/$program is not built yet"
    exit 77
  fi
done

# shellcheck source=../../scripts/local-server.sh
. "$HERE/../../scripts/local-server.sh"

rm -rf "$WORK"
mkdir -p "$WORK/table"
SERVER_PID=""
ORSETTA_PID=""
stop_all() {
  for pid in $ORSETTA_PID $SERVER_PID; do kill -TERM "$pid" 2>/dev/null; done
  for pid in $ORSETTA_PID $SERVER_PID; do wait "$pid" 2>/dev/null; done
}
trap stop_all EXIT

fail() {
  echo "FAILED: $*"
  echo "--- server log"; tail -n 30 "$WORK/server.log"
  echo "--- orsetta and velmora log"; tail -n 30 "$WORK/orsetta.log"
  exit 1
}

start_local_server "$BIN/velmora-server" "$WORK/data" "$WORK/server.log" \
  --bot-fill-ms 0 --bot-think-ms 0 --seed 7 || fail "the server did not start"

: >"$WORK/orsetta.log"
# velmora's standard error reaches orsetta.log too (orsetta forwards it).
local_password "$WORK/password"
# Its own configuration folder: nothing of the user's is read or remembered.
XDG_CONFIG_HOME="$WORK/config" QT_QPA_PLATFORM=offscreen VELMORA_LOBBY_SOCKET="$WORK/link" \
  VELMORA_PROGRAM_DIR="$WORK/table" "$BIN/orsetta" --api "$API_ADDRESS" --account "$ACCOUNT" \
  --password-file "$WORK/password" --auto-start >"$WORK/orsetta.log" 2>&1 &
ORSETTA_PID=$!

logged_in() {
  [ "$(grep -c 'link: received 771 ' "$WORK/orsetta.log")" -ge 2 ] &&
    grep -qE "login $ACCOUNT\b" "$WORK/server.log" &&
    grep -qE "$ACCOUNT sits at table" "$WORK/server.log"
}
for _ in $(seq 1 $((DEADLINE_S * 10))); do
  logged_in && break
  kill -0 "$ORSETTA_PID" 2>/dev/null || fail "orsetta ended early"
  grep -q "velmora: end:" "$WORK/orsetta.log" && fail "velmora ended early"
  sleep 0.1
done
logged_in || fail "velmora did not log in within $DEADLINE_S s"

# velmora asked the lobby to restore itself at launch and got its reply.
grep -q "link: restored" "$WORK/orsetta.log" || fail "velmora's restore request did not reach orsetta"

VELMORA_PID=$(sed -nE 's/.*velmora is running \(pid ([0-9]+)\).*/\1/p' "$WORK/orsetta.log" | head -1)
[ -n "$VELMORA_PID" ] || fail "orsetta did not report velmora's pid"
kill -0 "$VELMORA_PID" 2>/dev/null || fail "velmora is not running after the login"
# The login code reached velmora on its command line; it must not be in any log.
CODE=$(tr '\0' '\n' <"/proc/$VELMORA_PID/cmdline" | tail -n 1 | cut -d'$' -f2)
[ "${#CODE}" -ge 16 ] || fail "velmora's launch line carries no login code of 16 or more characters"
if grep -qF -- "$CODE" "$WORK/server.log" "$WORK/orsetta.log"; then
  fail "the login code appears in a log"
fi
if grep -qF -- "$(cat "$WORK/password")" "$WORK/server.log" "$WORK/orsetta.log"; then
  fail "the password appears in a log"
fi

# Telling orsetta to quit must take velmora down with it.
kill -TERM "$ORSETTA_PID"
for _ in $(seq 1 50); do
  kill -0 "$ORSETTA_PID" 2>/dev/null || kill -0 "$VELMORA_PID" 2>/dev/null || break
  sleep 0.1
done
wait "$ORSETTA_PID"
orsetta_status=$?
ORSETTA_PID=""
[ "$orsetta_status" -eq 0 ] || fail "orsetta exited with status $orsetta_status"
kill -0 "$VELMORA_PID" 2>/dev/null && fail "velmora outlived orsetta"

echo "passed: velmora logged in as $ACCOUNT through orsetta; all stopped"
exit 0
