#!/usr/bin/env bash
# The soak, run by hand (never part of `make test`): a fresh velmora-server on
# loopback with BOT_TABLES tables of its own bots playing among themselves,
# and CLIENTS real table client cores with auto-play (velmora-soak-clients,
# one process), each behind a relay that cuts its connection at random
# moments during rounds, so that the client's reconnection brings it back.
# Prints the rounds settled, the packets the clients found lost or doubled,
# the reconnection answers, the server's memory at the start and the end and
# its CPU per round.
#
#   tools/soak/soak.sh BIN_DIR [CLIENTS=300] [SECONDS=1800] [BOT_TABLES=1000] [CUT_MS=1000] [SERVER OPTIONS...]
#
# SOAK_CLIENT_OPTIONS adds options of velmora-soak-clients (for instance
# "--autoplay-pause-ms 100" for a quick run); SOAK_KEEP=1 keeps the work
# folder with the server's log.
set -euo pipefail
bin=${1:?usage: soak.sh BIN_DIR [CLIENTS] [SECONDS] [BOT_TABLES] [CUT_MS] [SERVER OPTIONS...]}
clients=${2:-300}
seconds=${3:-1800}
bot_tables=${4:-1000}
cut_ms=${5:-1000}
shift $(( $# < 5 ? $# : 5 ))

work=$(mktemp -d /tmp/velmora-soak-XXXXXX)
server=
trap '[ -n "$server" ] && kill -INT "$server" 2>/dev/null; wait 2>/dev/null; [ -n "${SOAK_KEEP:-}" ] || rm -rf "$work"' EXIT

# Coins enough that nobody leaves the table for want of them during the run.
"$bin/velmora-server" --listen 127.0.0.1:0 --lobby-api 127.0.0.1:0 --data "$work" --password-cost low \
  --calling mixed --bot-tables "$bot_tables" --start-coins 100000000 \
  --new-accounts-per-hour 1000000 --new-accounts-per-minute 1000000 --max-logins-per-address 0 "$@" > "$work/server.log" 2>&1 &
server=$!
for _ in $(seq 600); do
  grep -q "listening on" "$work/server.log" && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
line=$(grep -m1 "listening on" "$work/server.log") || { cat "$work/server.log"; exit 1; }
game=$(sed -E 's/.*listening on [^ ]*:([0-9]+),.*/\1/' <<< "$line")
api=$(sed -E 's/.*lobby api on [^ ]*:([0-9]+).*/\1/' <<< "$line")
echo "soak: server pid $server on $game (api $api), $bot_tables tables of bots"

status=0
"$bin/velmora-soak-clients" --game "$game" --api "$api" --clients "$clients" --seconds "$seconds" \
  --cut-ms "$cut_ms" --server-pid "$server" --server-log "$work/server.log" ${SOAK_CLIENT_OPTIONS:-} || status=$?
[ -n "${SOAK_KEEP:-}" ] && echo "soak: work folder $work"
echo "soak: server log lines: $(wc -l < "$work/server.log"); faults in it:" \
  "$(grep -ciE 'fault|error|exception' "$work/server.log" || true)"
kill -0 "$server" 2>/dev/null || { echo "soak: the server died"; status=1; }
exit $status
