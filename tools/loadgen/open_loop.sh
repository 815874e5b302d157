#!/usr/bin/env bash
# An open-loop load, run by hand (never part of the tests): a fresh
# velmora-server pinned to one core and as many velmora-loadgen processes as
# the players need (one process holds at most PER_PROCESS connections; the
# descriptor limit is per process), pinned to the other core. Every player
# acts a random time within THINK milliseconds after its turn opens. The
# generators log their players in, wait until all of them are through, then
# play over the same SECONDS. Prints the relay time of every play of the
# whole load (p50/p99/max), the rounds settled, the server's CPU per round
# and its memory per player idle and while playing, from /proc.
#
#   tools/loadgen/open_loop.sh BIN_DIR [TABLES=1000] [SECONDS=60] [THINK=1000:2000] [SERVER OPTIONS...]
#
# SERVER_CPU and LOADGEN_CPU choose the cores (0 and 1); PER_PROCESS (9000)
# the connections of one generator. With PERF=FILE the server is sampled by
# `perf record -g` (timestamps kept) over the playing time, from its 5th
# second on; with SCHED=FILE the whole machine's scheduling is recorded over
# the same seconds (`perf sched record`, read it with `perf sched timehist`).
set -euo pipefail
if [ -z "${OPEN_LOOP_SESSION:-}" ]; then
  OPEN_LOOP_SESSION=1 exec setsid --wait "$0" "$@"
fi
# The kernel shares a core between sessions first (autogroups): a fuzzer
# niced to 19 in another session would still take half of the server's core
# and show up as the relay's tail. This session takes the larger share
# (OPEN_LOOP_NICE, -10; empty leaves it alone).
if [ -n "${OPEN_LOOP_NICE--10}" ] && [ -w /proc/self/autogroup ]; then
  echo "${OPEN_LOOP_NICE--10}" > /proc/self/autogroup 2>/dev/null || true
fi
bin=${1:?usage: open_loop.sh BIN_DIR [TABLES] [SECONDS] [THINK] [SERVER OPTIONS...]}
tables=${2:-1000}
seconds=${3:-60}
think=${4:-1000:2000}
shift $(( $# < 4 ? $# : 4 ))
server_cpu=${SERVER_CPU:-0}
loadgen_cpu=${LOADGEN_CPU:-1}
per_process=${PER_PROCESS:-9000}
players=$((tables * 3))
limit=$(ulimit -Hn)
if [ "$players" -gt $((limit - 200)) ]; then
  echo "open loop: $players players need more descriptors than one server process may have ($limit)" >&2
  exit 2
fi

work=$(mktemp -d /tmp/velmora-open-loop-XXXXXX)
gens=()
trap 'for g in "${gens[@]}"; do kill "$g" 2>/dev/null || true; done; kill -INT "$server" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

taskset -c "$server_cpu" "$bin/velmora-server" --listen 127.0.0.1:0 --lobby-api 127.0.0.1:0 --data "$work" \
  --password-cost low --bot-fill-ms 600000 --bot-think-ms 0 --seed 1 \
  --new-accounts-per-hour 1000000 --new-accounts-per-minute 1000000 --max-logins-per-address 0 "$@" \
  > "$work/server.out" 2> "$work/server.log" &
server=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/server.out" && break
  sleep 0.1
done
line=$(grep -m1 "listening on" "$work/server.out") || { cat "$work/server.out" "$work/server.log"; exit 1; }
game=$(sed -E 's/.*listening on [^ ]*:([0-9]+),.*/\1/' <<< "$line")
api=$(sed -E 's/.*lobby api on [^ ]*:([0-9]+).*/\1/' <<< "$line")

# utime + stime in seconds, and VmRSS in KiB, of the server.
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$server/stat"; }
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$server/status"; }

procs=$(( (players + per_process - 1) / per_process ))
# The server closes the oldest of more than 16 connections of one address
# that have not logged in yet: the generators share them.
in_flight=$(( 15 / procs > 0 ? 15 / procs : 1 ))
echo "open loop: $tables tables ($players players) thinking $think ms for $seconds s; server pid $server on cpu $server_cpu, $procs load generators on cpu $loadgen_cpu"
for ((k = 0; k < procs; ++k)); do
  first=$((k * per_process))
  n=$(( players - first < per_process ? players - first : per_process ))
  taskset -c "$loadgen_cpu" "$bin/velmora-loadgen" --game "$game" --api "$api" --connections "$n" \
    --first-account "$first" --seconds "$seconds" --play --think-ms "$think" --seat-threads 2 --logins-in-flight "$in_flight" \
    --go-file "$work/go" --relay-out "$work/relay.$k" > "$work/gen.$k" 2>&1 &
  gens+=($!)
done
for ((k = 0; k < procs; ++k)); do
  until grep -qs "waiting for" "$work/gen.$k"; do
    kill -0 "${gens[$k]}" 2>/dev/null || { cat "$work/gen.$k"; exit 1; }
    sleep 0.2
  done
done
idle_rss=$(rss)
cpu0=$(cpu)
touch "$work/go"
perf_pids=()
record_for=$(( seconds > 10 ? seconds - 7 : 3 ))
if [ -n "${PERF:-}" ]; then
  ( sleep 5; exec perf record -g -T -p "$server" -o "$PERF" -- sleep "$record_for" ) >/dev/null 2>&1 &
  perf_pids+=($!)
fi
if [ -n "${SCHED:-}" ]; then
  ( sleep 5; exec perf sched record -a -o "$SCHED" -- sleep "$record_for" ) >/dev/null 2>&1 &
  perf_pids+=($!)
fi
echo "open loop: all logged in, server rss $((idle_rss / 1024)) MiB; playing"
# The memory while playing is taken near the end, with every table in a round.
sleep $(( seconds > 5 ? seconds - 2 : seconds ))
play_rss=$(rss)
status=0
for g in "${gens[@]}"; do wait "$g" || status=1; done
gens=()
for p in "${perf_pids[@]}"; do wait "$p" || true; done
cpu1=$(cpu)
for ((k = 0; k < procs; ++k)); do grep -E "^logged in|closed by the server|^rounds" "$work/gen.$k" | sed "s/^/  generator $k: /"; done
python3 - "$work" "$procs" "$players" "$idle_rss" "$play_rss" "$cpu0" "$cpu1" "$seconds" <<'PY'
import array, glob, sys
work, procs, players, idle, play, cpu0, cpu1, seconds = sys.argv[1:]
procs, players, idle, play, seconds = int(procs), int(players), int(idle), int(play), int(seconds)
micros = array.array('I')
# Each generator's relay times are in the order of the plays: their tenths
# are the run's tenths, which shows whether the tail is the start's.
tenths = [[] for _ in range(10)]
for k in range(procs):
    own = array.array('I')
    with open(f'{work}/relay.{k}', 'rb') as f:
        own.frombytes(f.read())
    micros.extend(own)
    for i in range(10):
        tenths[i].extend(own[len(own) * i // 10:len(own) * (i + 1) // 10])
settlements = 0
for k in range(procs):
    for line in open(f'{work}/gen.{k}'):
        if line.startswith('totals: settlements'):
            settlements += int(line.split()[2])
s = sorted(micros)
at = lambda q: s[int(q * (len(s) - 1))] / 1000 if s else 0
rounds = settlements / 3
cpu = float(cpu1) - float(cpu0)
print(f'open loop: plays relayed {len(s)}, relay ms p50 {at(0.5):.3f} p99 {at(0.99):.3f} max {at(1.0):.3f}')
p99 = lambda v: sorted(v)[int(0.99 * (len(v) - 1))] / 1000 if v else 0
print('open loop: relay ms p99 by tenth of the run: ' + ' '.join(f'{p99(t):.2f}' for t in tenths))
print(f'open loop: rounds {rounds:.0f} ({rounds / seconds:.1f} per second); server cpu {100 * cpu / seconds:.1f}% of one core, '
      f'{1000 * cpu / rounds if rounds else 0:.3f} ms per round')
print(f'open loop: server rss {idle / 1024:.1f} MiB logged in ({1024 * idle / players:.0f} bytes per player), '
      f'{play / 1024:.1f} MiB playing ({1024 * play / players:.0f} bytes per player)')
PY
kill -0 "$server" 2>/dev/null || { echo "open loop: the server died"; status=1; }
exit $status
