# Sourced by scripts/play.sh and the end-to-end test: starts velmora-server on
# loopback and learns its addresses.
#
#   start_local_server SERVER_BINARY DATA_DIR LOG_FILE [more server options...]
#
# sets SERVER_PID, GAME_PORT and API_ADDRESS (host:port), or returns non-zero.
#
#   local_password FILE
#
# creates FILE (mode 0600) with a fresh random password unless it exists, so
# the local account keeps the password it was created with.
#
# Both ports are left to the system (port 0); the server's "listening" line
# names the ports it got.

start_local_server() {
  local binary=$1 data=$2 log=$3
  shift 3
  mkdir -p "$data"
  local line
  : >"$log"
  "$binary" --listen 127.0.0.1:0 --lobby-api 127.0.0.1:0 --data "$data" "$@" >>"$log" 2>&1 &
  SERVER_PID=$!
  # Wait (at most 10 s) for the line that names both addresses.
  for _ in $(seq 1 100); do
    line=$(grep -m1 -i "lobby api on" "$log" || true)
    if [ -n "$line" ]; then
      GAME_PORT=$(sed -E 's/.*listening on [^ ,]+:([0-9]+),.*/\1/I' <<<"$line")
      API_ADDRESS=$(sed -E 's/.*lobby api on ([^ ,]+:[0-9]+).*/\1/I' <<<"$line")
      return 0
    fi
    kill -0 "$SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill "$SERVER_PID" 2>/dev/null || true
  wait "$SERVER_PID" 2>/dev/null || true
  echo "velmora-server did not start; its last words:" >&2
  tail -n 5 "$log" >&2
  return 1
}

local_password() {
  local file=$1
  [ -s "$file" ] && return 0
  mkdir -p "$(dirname "$file")"
  (umask 077 && head -c 18 /dev/urandom | base64 | tr '+/' '-_' >"$file")
}
