#!/usr/bin/env bash
# Settled rounds per second of bot tables that play at once, run by hand
# (never part of the tests): a fresh velmora-server pinned to one core with
# TABLES tables of three instant bots, no sockets involved. After WARMUP
# seconds it counts the rounds settled (GET /metrics) and the server's CPU
# (utime + stime from /proc) over SECONDS seconds, and prints rounds per
# second and the server's CPU per settled round.
#
#   tools/loadgen/rounds_bench.sh BIN_DIR [TABLES=1000] [SECONDS=20] [SERVER OPTIONS...]
#
# The accounts go to SQLite in a fresh folder unless the options name a
# --database. SERVER_CPU chooses the core (0), WARMUP the seconds before
# counting (8). With PERF=FILE the counted seconds are sampled by
# `perf record -g` into FILE.
set -euo pipefail
bin=${1:?usage: rounds_bench.sh BIN_DIR [TABLES] [SECONDS] [SERVER OPTIONS...]}
tables=${2:-1000}
seconds=${3:-20}
shift $(( $# < 3 ? $# : 3 ))
server_cpu=${SERVER_CPU:-0}
warmup=${WARMUP:-8}

work=$(mktemp -d /tmp/velmora-rounds-XXXXXX)
metrics_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
trap 'kill -INT "$server" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

taskset -c "$server_cpu" "$bin/velmora-server" --listen 127.0.0.1:0 --lobby-api 127.0.0.1:0 --data "$work" \
  --metrics "127.0.0.1:$metrics_port" --bot-tables "$tables" --bot-think-ms 0 --bot-levels easy --seed 1 \
  "$@" > "$work/server.out" 2> "$work/server.log" &
server=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/server.out" && break
  sleep 0.1
done
grep -q "listening on" "$work/server.out" || { cat "$work/server.out" "$work/server.log"; exit 1; }

settled() {
  curl -sf "http://127.0.0.1:$metrics_port/metrics" | awk '$1 == "velmora_rounds_settled_total" { print $2 }'
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$server/stat"; }

sleep "$warmup"
rounds0=$(settled); ticks0=$(cpu_ticks); t0=$(date +%s.%N)
if [ -n "${PERF:-}" ]; then
  perf record -e cpu-clock -g -p "$server" -o "$PERF" -- sleep "$seconds" > /dev/null 2>&1
else
  sleep "$seconds"
fi
rounds1=$(settled); ticks1=$(cpu_ticks); t1=$(date +%s.%N)
kill -0 "$server" 2>/dev/null || { echo "rounds bench: the server died"; tail "$work/server.log"; exit 1; }
hz=$(getconf CLK_TCK)
awk -v r0="$rounds0" -v r1="$rounds1" -v c0="$ticks0" -v c1="$ticks1" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
    -v tables="$tables" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
  rounds = r1 - r0; wall = t1 - t0; cpu = (c1 - c0) / hz
  printf "rounds bench: %d tables, %d rounds in %.1f s: %.0f rounds/s; server CPU %.2f s (%.0f %% of a core), %.3f ms per round; load average %s\n",
         tables, rounds, wall, rounds / wall, cpu, 100 * cpu / wall, rounds ? 1000 * cpu / rounds : 0, load
}'
