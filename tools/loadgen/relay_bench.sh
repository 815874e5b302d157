#!/usr/bin/env bash
# The relay's speed, run by hand (never part of the tests): a fresh
# velmora-server pinned to one core, and velmora-loadgen pinned to another
# with instant players three to a table, playing round after round. Bots
# wait ten minutes before taking a seat, so every table is three
# connections (a bot's seat costs no relay, and the load generator counts a
# round as three settlements); bots that act at once are there for tables
# that lose a player. Prints rounds per second, the relay time of the plays
# (p50/p99/max), the server's CPU per round and the load generator's own CPU
# (which must stay well below one core, or it is the limit being measured).
#
#   tools/loadgen/relay_bench.sh BIN_DIR [TABLES=1000] [SECONDS=30] [SERVER OPTIONS...]
#
# SERVER_CPU and LOADGEN_CPU choose the cores (0 and 1). With PERF=FILE the
# server's playing time is sampled by `perf record` into FILE.
set -euo pipefail
# The kernel shares a core between sessions first (autogroups), so a niced
# fuzzer in another session still takes its session's half of a core: the
# bench runs in a session of its own and, when allowed, gives that session
# the larger share (RELAY_BENCH_NICE, -10; empty leaves it alone).
if [ -z "${RELAY_BENCH_SESSION:-}" ]; then
  RELAY_BENCH_SESSION=1 exec setsid --wait "$0" "$@"
fi
if [ -n "${RELAY_BENCH_NICE--10}" ] && [ -w /proc/self/autogroup ]; then
  echo "${RELAY_BENCH_NICE--10}" > /proc/self/autogroup 2>/dev/null || true
fi
bin=${1:?usage: relay_bench.sh BIN_DIR [TABLES] [SECONDS] [SERVER OPTIONS...]}
tables=${2:-1000}
seconds=${3:-30}
shift $(( $# < 3 ? $# : 3 ))
server_cpu=${SERVER_CPU:-0}
loadgen_cpu=${LOADGEN_CPU:-1}

work=$(mktemp -d /tmp/velmora-relay-XXXXXX)
perf_pid=
trap 'kill -INT "$server" 2>/dev/null || true; [ -n "$perf_pid" ] && kill -INT "$perf_pid" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$work"' EXIT

taskset -c "$server_cpu" "$bin/velmora-server" --listen 127.0.0.1:0 --lobby-api 127.0.0.1:0 --data "$work" \
  --password-cost low --bot-fill-ms 600000 --bot-think-ms 0 --seed 1 \
  --new-accounts-per-hour 1000000 --new-accounts-per-minute 1000000 --max-logins-per-address 0 "$@" > "$work/server.out" 2> "$work/server.log" &
server=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/server.out" && break
  sleep 0.1
done
line=$(grep -m1 "listening on" "$work/server.out") || { cat "$work/server.out" "$work/server.log"; exit 1; }
game=$(sed -E 's/.*listening on [^ ]*:([0-9]+),.*/\1/' <<< "$line")
api=$(sed -E 's/.*lobby api on [^ ]*:([0-9]+).*/\1/' <<< "$line")
echo "relay bench: $tables tables ($((tables * 3)) players) for $seconds s; server pid $server on cpu $server_cpu, load generator on cpu $loadgen_cpu"

if [ -n "${PERF:-}" ]; then
  # Sampling starts once the logins are through (they are not the relay).
  ( while ! grep -q "sits at table" "$work/server.log" 2>/dev/null; do sleep 0.2; done
    sleep 15
    exec perf record -e cpu-clock -g -p "$server" -o "$PERF" -- sleep $(( seconds > 20 ? seconds - 15 : 5 )) ) >/dev/null 2>&1 &
  perf_pid=$!
fi

status=0
taskset -c "$loadgen_cpu" "$bin/velmora-loadgen" --game "$game" --api "$api" --connections $((tables * 3)) \
  --seconds "$seconds" --server-pid "$server" --play || status=$?
[ -n "$perf_pid" ] && wait "$perf_pid" 2>/dev/null || true
perf_pid=
# Bots that took a seat before its third player came make that table faster
# than a table of three connections: say how many there are.
bots=$(curl -s "http://127.0.0.1:$api/api/tables" | grep -o '"bots":[0-9]*' | cut -d: -f2 | paste -sd+ | bc || true)
echo "relay bench: bots seated ${bots:-?}; server log lines: $(wc -l < "$work/server.log")"
kill -0 "$server" 2>/dev/null || { echo "relay bench: the server died"; status=1; }
exit $status
