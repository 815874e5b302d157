#!/usr/bin/env bash
# make play: a local velmora-server with bots, then orsetta, which seats you at
# a table with two bots and starts velmora. Ctrl-C stops all of it.
#
#   scripts/play.sh [BUILD_DIR]
#
# Settings from the environment:
#   PLAY_ACCOUNT        your account name (default: $USER, else "player")
#   PLAY_BOT_THINK_MS   a bot's delay before it acts (default 800)
#   PLAY_SERVER_ARGS    more velmora-server options, e.g. "--wild-cards 0 --turn-seconds 30",
#                       or "--calling mixed" for tables of every calling protocol in orsetta's list
set -euo pipefail

BUILD=${1:-build}
BIN="$BUILD/bin"
HERE=$(cd "$(dirname "$0")" && pwd)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "play: without a screen, run it inside a virtual one: xvfb-run make play" >&2
  exit 2
fi

for program in velmora-server orsetta velmora; do
  if [ ! -x "$BIN/$program" ]; then
    echo "play: $BIN/$program is missing; make play builds it (or: cmake --build $BUILD --target $program)" >&2
    exit 1
  fi
done

# shellcheck source=scripts/local-server.sh
. "$HERE/local-server.sh"

RUN="$BUILD/play"
mkdir -p "$RUN"
account=${PLAY_ACCOUNT:-${USER:-player}}
[[ "$account" =~ ^[A-Za-z0-9_-]{1,16}$ ]] || account=player  # the names the server takes

SERVER_PID=""
ORSETTA_PID=""
stop_all() {
  trap - INT TERM EXIT
  # orsetta stops the velmora it started.
  for pid in $ORSETTA_PID $SERVER_PID; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in $ORSETTA_PID $SERVER_PID; do
    wait "$pid" 2>/dev/null || true
  done
  echo "play: stopped"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# shellcheck disable=SC2086
start_local_server "$BIN/velmora-server" "$RUN/data" "$RUN/server.log" \
  --bot-fill-ms 1000 --bot-think-ms "${PLAY_BOT_THINK_MS:-800}" ${PLAY_SERVER_ARGS:-}
echo "play: velmora-server on 127.0.0.1:$GAME_PORT, lobby API on $API_ADDRESS (log: $RUN/server.log)"
echo "play: orsetta seats '$account' at a table with two bots; its table list offers the other tables;"
echo "play: Ctrl-C stops everything"

# The local account's password, made up once and kept beside its database.
local_password "$RUN/password"
"$BIN/orsetta" --api "$API_ADDRESS" --account "$account" --password-file "$RUN/password" --auto-start &
ORSETTA_PID=$!

# Ends when orsetta is closed (or the server dies); the EXIT trap stops the rest.
while kill -0 "$ORSETTA_PID" 2>/dev/null && kill -0 "$SERVER_PID" 2>/dev/null; do
  sleep 0.5
done
if ! kill -0 "$SERVER_PID" 2>/dev/null; then
  server_status=0
  wait "$SERVER_PID" || server_status=$?
  SERVER_PID=""
  # A server stopped by the same Ctrl-C exits cleanly; anything else is news.
  if [ "$server_status" -ne 0 ]; then
    echo "play: velmora-server ended with status $server_status; its last words:" >&2
    tail -n 5 "$RUN/server.log" >&2
  fi
fi
