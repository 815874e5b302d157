#!/usr/bin/env bash
# One machine's cores, measured by hand (never part of the tests): N
# velmora-servers on this machine, over SQLite (N = 1) or one throwaway
# PostgreSQL of their own, and one velmora-loadgen per server seating its
# share of the players at that server (--server NAME). Nothing is pinned (but see below):
# the servers, PostgreSQL and the load generators share every core, as they
# would on a machine given to the game. All generators log in first, then
# play over the same SECONDS. Prints the rounds per second of all servers
# together, the relay p50/p99/max of every play, and the CPU per round of
# the servers and of PostgreSQL from /proc, and of the load generators as
# they report it (/proc/self).
#
#   tools/loadgen/servers_bench.sh BIN_DIR SERVERS sqlite|postgres [TABLES=300] [SECONDS=20] [THINK=0] [SERVER OPTIONS...]
#
# THINK 0 plays instant players; MIN:MAX is an open loop (--think-ms).
# SERVER_CPU and LOADGEN_CPU pin the servers and the generators (taskset -c
# lists, e.g. 0 and 1); unset, nothing is pinned. COUNT_STATEMENTS=1 (postgres)
# loads pg_stat_statements and prints the statements PostgreSQL ran over the
# SECONDS per settled round, the busiest first; it costs PostgreSQL CPU of
# its own, so take the CPU figures from a run without it.
set -euo pipefail
if [ -z "${SERVERS_BENCH_SESSION:-}" ]; then
  SERVERS_BENCH_SESSION=1 exec setsid --wait "$0" "$@"
fi
bin=${1:?usage: servers_bench.sh BIN_DIR SERVERS sqlite|postgres [TABLES] [SECONDS] [THINK] [SERVER OPTIONS...]}
count=${2:?}
store=${3:?}
tables=${4:-300}
seconds=${5:-20}
think=${6:-0}
shift $(( $# < 6 ? $# : 6 ))
[ "$store" = postgres ] || [ "$count" -eq 1 ] || { echo "servers bench: several servers need postgres" >&2; exit 2; }

work=$(mktemp -d /tmp/velmora-servers-XXXXXX)
pids=() gens=()
. "$(dirname "$0")/throwaway_pg.sh"
cleanup() {
  for g in "${gens[@]}"; do kill "$g" 2>/dev/null || true; done
  for p in "${pids[@]}"; do kill -INT "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  throwaway_pg_stop
  rm -rf "$work"
}
trap cleanup EXIT

database=()
if [ "$store" = postgres ]; then
  if [ -n "${COUNT_STATEMENTS:-}" ]; then
    throwaway_pg_start "$work" -c shared_preload_libraries=pg_stat_statements -c pg_stat_statements.max=1000
    "$throwaway_pg_bin/psql" -qAt "$throwaway_pg_url" -c "CREATE EXTENSION pg_stat_statements"
  else
    throwaway_pg_start "$work"
  fi
  database=(--database "$throwaway_pg_url")
fi

games=() apis=()
server_pin=() loadgen_pin=()
[ -n "${SERVER_CPU:-}" ] && server_pin=(taskset -c "$SERVER_CPU")
[ -n "${LOADGEN_CPU:-}" ] && loadgen_pin=(taskset -c "$LOADGEN_CPU")
for ((k = 0; k < count; ++k)); do
  mkdir -p "$work/s$k"
  "${server_pin[@]}" "$bin/velmora-server" --server-name "s$k" "${database[@]}" --data "$work/s$k" \
    --listen 127.0.0.1:0 --lobby-api 127.0.0.1:0 \
    --password-cost low --bot-fill-ms 600000 --bot-think-ms 0 --seed $((k + 1)) \
    --new-accounts-per-hour 1000000 --new-accounts-per-minute 1000000 --max-logins-per-address 0 "$@" \
    > "$work/s$k.out" 2> "$work/s$k.log" &
  pids+=($!)
  for _ in $(seq 100); do grep -q "listening on" "$work/s$k.out" && break; sleep 0.1; done
  line=$(grep -m1 "listening on" "$work/s$k.out") || { cat "$work/s$k.out" "$work/s$k.log"; exit 1; }
  games+=("$(sed -E 's/.*listening on [^ ]*:([0-9]+),.*/\1/' <<< "$line")")
  apis+=("$(sed -E 's/.*lobby api on [^ ]*:([0-9]+).*/\1/' <<< "$line")")
done

# utime + stime in seconds of the given processes; of PostgreSQL's postmaster
# and its children (the servers' backends live as long as their connections;
# one that comes or goes during the run counts from its start or until its end
# as far as /proc still shows it).
cpu_of() { for p in "$@"; do cat "/proc/$p/stat" 2>/dev/null || true; done | awk -v hz="$(getconf CLK_TCK)" '{ t += $14 + $15 } END { print t / hz + 0 }'; }
# The event loop is the main thread: its own share, without the database
# worker and the other threads.
loop_cpu_of() { for p in "$@"; do cat "/proc/$p/task/$p/stat" 2>/dev/null || true; done | awk -v hz="$(getconf CLK_TCK)" '{ t += $14 + $15 } END { print t / hz + 0 }'; }
pg_cpu() {  # one line per process: pid cpu-seconds
  [ -n "$throwaway_pg_data" ] || return 0
  local master; master=$(head -n 1 "$throwaway_pg_data/postmaster.pid")
  for p in "$master" $(pgrep -P "$master"); do cat "/proc/$p/stat" 2>/dev/null || true; done |
    awk -v hz="$(getconf CLK_TCK)" '{ print $1, ($14 + $15) / hz }'
}

players=$((tables * 3))
think_args=()
[ "$think" != 0 ] && think_args=(--think-ms "$think")
for ((k = 0; k < count; ++k)); do
  first=$((k * players / count))
  n=$(( (k + 1) * players / count - first ))
  "${loadgen_pin[@]}" "$bin/velmora-loadgen" --game "${games[$k]}" --api "${apis[$k]}" --server "s$k" --connections "$n" \
    --first-account "$first" --seconds "$seconds" --play "${think_args[@]}" --seat-threads 2 \
    --logins-in-flight $((15 / count)) --go-file "$work/go" --relay-out "$work/relay.$k" > "$work/gen.$k" 2>&1 &
  gens+=($!)
done
for ((k = 0; k < count; ++k)); do
  until grep -qs "waiting for" "$work/gen.$k"; do
    kill -0 "${gens[$k]}" 2>/dev/null || { cat "$work/gen.$k"; exit 1; }
    sleep 0.2
  done
done
idle0=$(awk '/^cpu /{ print $5 + $6 }' /proc/stat); busy0=$(awk '/^cpu /{ print $2 + $3 + $4 + $7 + $8 }' /proc/stat)
l0=$(loop_cpu_of "${pids[@]}"); s0=$(cpu_of "${pids[@]}"); pg_cpu > "$work/pg0"
[ -n "${COUNT_STATEMENTS:-}" ] && "$throwaway_pg_bin/psql" -qAt "$throwaway_pg_url" -c "SELECT pg_stat_statements_reset()" >/dev/null
touch "$work/go"
echo "servers bench: $count server(s) on $store, $tables tables ($players players), think $think, $seconds s; playing"
sleep "$seconds"
l1=$(loop_cpu_of "${pids[@]}"); s1=$(cpu_of "${pids[@]}"); pg_cpu > "$work/pg1"
idle1=$(awk '/^cpu /{ print $5 + $6 }' /proc/stat); busy1=$(awk '/^cpu /{ print $2 + $3 + $4 + $7 + $8 }' /proc/stat)
[ -n "${COUNT_STATEMENTS:-}" ] && "$throwaway_pg_bin/psql" -qAt -F ' ' "$throwaway_pg_url" \
  -c "SELECT calls, regexp_replace(left(query, 90), '\s+', ' ', 'g') FROM pg_stat_statements ORDER BY calls DESC" \
  > "$work/statements"
status=0
for g in "${gens[@]}"; do wait "$g" || status=1; done
gens=()
for ((k = 0; k < count; ++k)); do grep -E "^logged in|closed by the server|^rounds" "$work/gen.$k" | sed "s/^/  generator $k: /"; done
python3 - "$work" "$count" "$seconds" "$s0" "$s1" "$l0" "$l1" 0 0 "$idle0" "$idle1" "$busy0" "$busy1" <<'PY'
import array, sys
work, count, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
s0, s1, l0, l1, g0, g1 = map(float, sys.argv[4:10])
idle0, idle1, busy0, busy1 = map(float, sys.argv[10:14])
def pg(name):
    return dict((int(a), float(b)) for a, b in (l.split() for l in open(f'{work}/{name}')))
before, after = pg('pg0'), pg('pg1')
p1 = sum(after.values()) + sum(v for k, v in before.items() if k not in after)
p0 = sum(before.values())
micros = array.array('I')
settlements = 0
for k in range(count):
    with open(f'{work}/relay.{k}', 'rb') as f:
        micros.frombytes(f.read())
    for line in open(f'{work}/gen.{k}'):
        if line.startswith('totals: settlements'):
            settlements += int(line.split()[2])
        if line.startswith('load generator cpu while holding:'):
            g1 += float(line.split()[5].rstrip('%')) / 100 * seconds
s = sorted(micros)
at = lambda q: s[int(q * (len(s) - 1))] / 1000 if s else 0
rounds = settlements / 3
per = lambda cpu: 1000 * cpu / rounds if rounds else 0
print(f'servers bench: rounds {rounds:.0f} ({rounds / seconds:.1f} per second); plays relayed {len(s)}, '
      f'relay ms p50 {at(0.5):.3f} p99 {at(0.99):.3f} max {at(1.0):.3f}')
print(f'servers bench: cpu per round: servers {per(s1 - s0):.3f} ms ({100 * (s1 - s0) / seconds:.0f}% of a core; '
      f'event loops alone {per(l1 - l0):.3f} ms, {100 * (l1 - l0) / seconds:.0f}%), '
      f'postgres {per(p1 - p0):.3f} ms ({100 * (p1 - p0) / seconds:.0f}%), '
      f'load generators {per(g1 - g0):.3f} ms ({100 * (g1 - g0) / seconds:.0f}%)')
import os
if os.path.exists(f'{work}/statements') and rounds:
    rows = [l.split(' ', 1) for l in open(f'{work}/statements') if l.strip()]
    total = sum(int(c) for c, _ in rows)
    print(f'servers bench: statements per settled round {total / rounds:.2f} ({total} over the run)')
    for c, q in rows[:12]:
        print(f'  {int(c) / rounds:6.2f}  {q.strip()}')
busy, idle = busy1 - busy0, idle1 - idle0
print(f'servers bench: the machine was {100 * busy / (busy + idle):.0f}% busy over the run (all processes, all cores)')
PY
for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null || { echo "servers bench: a server died"; status=1; }; done
exit $status
