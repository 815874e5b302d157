#!/usr/bin/env bash
# Two velmora-servers on loopback over one PostgreSQL of their own, for trying
# the several-servers deployment on one machine:
#
#   scripts/cluster.sh [BIN_DIR] [FOLDER]
#
# BIN_DIR defaults to build/bin, FOLDER to a fresh temporary folder. The
# database cluster lives in FOLDER/pg (run as `nobody` when started as
# root), reachable only on a Unix socket in FOLDER/pg; the servers "east"
# and "west" keep their logs in FOLDER. Ctrl-C stops all of it.
set -euo pipefail

bin=${1:-build/bin}
folder=${2:-$(mktemp -d /tmp/velmora-cluster-XXXXXX)}
server="$bin/velmora-server"
[ -x "$server" ] || { echo "cluster: $server is not built (make)" >&2; exit 1; }
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$pgbin/initdb" ] || { echo "cluster: PostgreSQL is not installed (scripts/install-deps.sh)" >&2; exit 1; }

mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
as=()
if [ "$(id -u)" -eq 0 ]; then
  # PostgreSQL refuses to run as root.
  chown nobody "$folder"
  as=(runuser -u nobody --)
fi
pg="$folder/pg"
cd "$folder"
if [ ! -d "$pg/data" ]; then
  "${as[@]}" mkdir -p "$pg"
  "${as[@]}" "$pgbin/initdb" -D "$pg/data" -U velmora --auth=trust -E UTF8 --locale=C >"$folder/initdb.log"
fi
"${as[@]}" "$pgbin/pg_ctl" -D "$pg/data" -l "$pg/server.log" -w \
  -o "-c listen_addresses='' -c unix_socket_directories=$pg" start >/dev/null
"${as[@]}" "$pgbin/createdb" -h "$pg" -U velmora velmora 2>/dev/null || true
database="postgresql:///velmora?host=$pg&user=velmora"

pids=()
stop() {
  for p in "${pids[@]}"; do kill -INT "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  "${as[@]}" "$pgbin/pg_ctl" -D "$pg/data" -m fast -w stop >/dev/null || true
}
trap stop EXIT
trap 'exit 0' INT TERM

start() {  # NAME GAME_PORT API_PORT
  "$server" --server-name "$1" --database "$database" --data "$folder/$1" \
    --listen "127.0.0.1:$2" --lobby-api "127.0.0.1:$3" >"$folder/$1.out" 2>"$folder/$1.log" &
  pids+=($!)
  for _ in $(seq 1 100); do
    grep -q "lobby api on" "$folder/$1.out" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "cluster: $1 did not start; see $folder/$1.log" >&2
  exit 1
}
mkdir -p "$folder/east" "$folder/west"
start east 8100 8101
start west 8110 8111

cat <<TEXT
Two servers share the accounts in $database:
  east: game 127.0.0.1:8100, lobby API http://127.0.0.1:8101
  west: game 127.0.0.1:8110, lobby API http://127.0.0.1:8111
Point orsetta at either; each lists both servers' tables and may seat you at the other:
  $bin/orsetta --api http://127.0.0.1:8101
  $bin/orsetta --api http://127.0.0.1:8111
The audit of the shared store:
  $server --audit --database '$database'
Logs: $folder/east.log, $folder/west.log. Ctrl-C stops both servers and PostgreSQL.
TEXT
wait "${pids[@]}"
