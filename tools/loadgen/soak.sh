#!/usr/bin/env bash
# A soak of the game server, run by hand (never part of the tests): a fresh
# velmora-server on loopback with instant bots, and velmora-loadgen's
# instant players at tables of three, playing round after round while one
# connection after another is cut at random and its account comes back on a
# new one. Prints the load generator's report: rounds, relay times, the
# server's memory at the start and the end, and its CPU per round.
#
#   tools/loadgen/soak.sh BIN_DIR [PLAYERS=300] [SECONDS=1800] [CUT_MS=1000] [SERVER OPTIONS...]
set -euo pipefail
bin=${1:?usage: soak.sh BIN_DIR [PLAYERS] [SECONDS] [CUT_MS] [SERVER OPTIONS...]}
players=${2:-300}
seconds=${3:-1800}
cut_ms=${4:-1000}
shift $(( $# < 4 ? $# : 4 ))

work=$(mktemp -d /tmp/velmora-soak-XXXXXX)
trap 'kill -INT "$server" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

"$bin/velmora-server" --listen 127.0.0.1:0 --lobby-api 127.0.0.1:0 --data "$work" --password-cost low \
  --bot-fill-ms 0 --bot-think-ms 0 --seed 1 --new-accounts-per-hour 1000000 --new-accounts-per-minute 1000000 \
  --max-logins-per-address 0 "$@" > "$work/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/server.log" && break
  sleep 0.1
done
line=$(grep -m1 "listening on" "$work/server.log") || { cat "$work/server.log"; exit 1; }
game=$(sed -E 's/.*listening on [^ ]*:([0-9]+),.*/\1/' <<< "$line")
api=$(sed -E 's/.*lobby api on [^ ]*:([0-9]+).*/\1/' <<< "$line")
echo "soak: $players players for $seconds s, a cut every $cut_ms ms; server pid $server on $game (api $api)"

status=0
"$bin/velmora-loadgen" --game "$game" --api "$api" --connections "$players" --seconds "$seconds" \
  --server-pid "$server" --play --cut-ms "$cut_ms" || status=$?
echo "soak: server log lines: $(wc -l < "$work/server.log"); faults in it: $(grep -ciE 'fault|error|exception' "$work/server.log" || true)"
kill -0 "$server" 2>/dev/null || { echo "soak: the server died"; status=1; }
exit $status
