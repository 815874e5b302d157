#!/usr/bin/env bash
# Memory of many seated players, measured by hand (never part of the tests):
# SERVERS velmora-servers over one throwaway PostgreSQL of their own, and one
# velmora-loadgen per server seating PLAYERS / SERVERS players at it and
# holding them, logged in and seated, with keep-alives (no round is played).
# The descriptor limit is per process, so each server and each generator
# keeps under it. Prints the resident memory (VmRSS from /proc) of every
# server, of PostgreSQL and of the generators once all players are in,
# their totals, and the CPU each server spends holding them.
#
#   tools/loadgen/seated_memory.sh BIN_DIR [SERVERS=3] [PLAYERS=50000] [HOLD_SECONDS=20] [SERVER OPTIONS...]
#
# The generators send keep-alives only once every player is in, so the
# servers run with --idle-seconds 600: logging 50,000 players in takes longer
# than the default 60 s of silence.
#
# PostgreSQL runs with fsync and synchronous commits off: the cluster is
# thrown away afterwards, and the figures are the game servers' memory, not
# the database's speed.
set -euo pipefail
if [ -z "${SEATED_MEMORY_SESSION:-}" ]; then
  SEATED_MEMORY_SESSION=1 exec setsid --wait "$0" "$@"
fi
# A larger share of the cores than other sessions' work (as open_loop.sh).
if [ -n "${SEATED_MEMORY_NICE--10}" ] && [ -w /proc/self/autogroup ]; then
  echo "${SEATED_MEMORY_NICE--10}" > /proc/self/autogroup 2>/dev/null || true
fi
bin=${1:?usage: seated_memory.sh BIN_DIR [SERVERS] [PLAYERS] [HOLD_SECONDS] [SERVER OPTIONS...]}
count=${2:-3}
players=${3:-50000}
hold=${4:-20}
shift $(( $# < 4 ? $# : 4 ))
per=$(( (players + count - 1) / count ))
limit=$(ulimit -Hn)
if [ "$per" -gt $((limit - 200)) ]; then
  echo "seated memory: $per players per server need more descriptors than one process may have ($limit)" >&2
  exit 2
fi

work=$(mktemp -d /tmp/velmora-seated-XXXXXX)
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

throwaway_pg_start "$work" -c fsync=off -c synchronous_commit=off
database=$throwaway_pg_url

games=() apis=()
for ((k = 0; k < count; ++k)); do
  mkdir -p "$work/s$k"
  "$bin/velmora-server" --server-name "s$k" --database "$database" --data "$work/s$k" \
    --listen 127.0.0.1:0 --lobby-api 127.0.0.1:0 \
    --password-cost low --bot-fill-ms 600000 --seed $((k + 1)) \
    --new-accounts-per-hour 1000000 --new-accounts-per-minute 1000000 --max-logins-per-address 0 --idle-seconds 600 "$@" \
    > "$work/s$k.out" 2> "$work/s$k.log" &
  pids+=($!)
  for _ in $(seq 100); do grep -q "listening on" "$work/s$k.out" && break; sleep 0.1; done
  line=$(grep -m1 "listening on" "$work/s$k.out") || { cat "$work/s$k.out" "$work/s$k.log"; exit 1; }
  games+=("$(sed -E 's/.*listening on [^ ]*:([0-9]+),.*/\1/' <<< "$line")")
  apis+=("$(sed -E 's/.*lobby api on [^ ]*:([0-9]+).*/\1/' <<< "$line")")
done

rss_of() { for p in "$@"; do awk '/^VmRSS/ { print $2 }' "/proc/$p/status" 2>/dev/null || true; done | awk '{ t += $1 } END { print t + 0 }'; }
cpu_of() { for p in "$@"; do cat "/proc/$p/stat" 2>/dev/null || true; done | awk -v hz="$(getconf CLK_TCK)" '{ t += $14 + $15 } END { print t / hz + 0 }'; }
pg_pids() { local m; m=$(head -n 1 "$throwaway_pg_data/postmaster.pid"); echo "$m" $(pgrep -P "$m"); }

base=$(rss_of "${pids[@]}")
start=$(date +%s.%N)
for ((k = 0; k < count; ++k)); do
  first=$((k * per))
  n=$(( players - first < per ? players - first : per ))
  "$bin/velmora-loadgen" --game "${games[$k]}" --api "${apis[$k]}" --server "s$k" --connections "$n" \
    --first-account "$first" --seconds "$hold" --seat-threads 2 \
    --logins-in-flight $((15 / count > 0 ? 15 / count : 1)) --go-file "$work/go" > "$work/gen.$k" 2>&1 &
  gens+=($!)
done
for ((k = 0; k < count; ++k)); do
  until grep -qs "waiting for" "$work/gen.$k"; do
    kill -0 "${gens[$k]}" 2>/dev/null || { cat "$work/gen.$k"; exit 1; }
    sleep 0.2
  done
done
in=$(date +%s.%N)
echo "seated memory: $count servers, $players players logged in after $(awk -v a="$start" -v b="$in" 'BEGIN { printf "%.0f", b - a }') s"
c0=$(cpu_of "${pids[@]}")
touch "$work/go"
sleep $(( hold > 4 ? hold - 2 : hold ))
c1=$(cpu_of "${pids[@]}")
total=0
for ((k = 0; k < count; ++k)); do
  r=$(rss_of "${pids[$k]}")
  total=$((total + r))
  echo "seated memory: server s$k: $(grep -oE 'logged in [0-9]+ of [0-9]+' "$work/gen.$k" | tail -1), $(ls "/proc/${pids[$k]}/fd" | wc -l) descriptors open, rss $((r / 1024)) MiB"
done
pgr=$(rss_of $(pg_pids))
genr=$(rss_of "${gens[@]}")
echo "seated memory: servers together $((total / 1024)) MiB (before any login $((base / 1024)) MiB; $((1024 * total / players)) bytes per player, $((1024 * (total - base) / players)) above the servers' start); PostgreSQL $((pgr / 1024)) MiB (shared memory counted in every process that touched it); load generators $((genr / 1024)) MiB"
echo "seated memory: servers' cpu holding them: $(awk -v a="$c0" -v b="$c1" -v s=$(( hold > 4 ? hold - 2 : hold )) 'BEGIN { printf "%.1f", 100 * (b - a) / s }')% of one core in all"
status=0
for g in "${gens[@]}"; do wait "$g" || status=1; done
gens=()
for ((k = 0; k < count; ++k)); do grep -E "closed by the server" "$work/gen.$k" | sed "s/^/  generator $k: /"; done
for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null || { echo "seated memory: a server died"; status=1; }; done
exit $status
