# Sourced by scripts/play.sh and the end-to-end test: starts velmora-server on
# loopback and learns its addresses.
#
#   start_local_server SERVER_BINARY DATA_DIR LOG_FILE [more server options...]
#
# sets SERVER_PID, GAME_PORT and API_ADDRESS (host:port), or returns non-zero.
#
# The table client reads the game port as a signed 16-bit number, so the game
# port is picked below 32768 (the kernel's ephemeral ports lie above); the
# lobby API takes any free port (port 0) and we read it from the server's
# "listening" line.

_port_is_taken() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

_pick_game_port() {
  local port tries
  for tries in $(seq 1 50); do
    port=$((20000 + RANDOM % 12768))
    if ! _port_is_taken "$port"; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

start_local_server() {
  local binary=$1 data=$2 log=$3
  shift 3
  mkdir -p "$data"
  local attempt line
  for attempt in 1 2 3 4 5; do
    GAME_PORT=$(_pick_game_port) || return 1
    : >"$log"
    "$binary" --listen "127.0.0.1:$GAME_PORT" --lobby-api 127.0.0.1:0 --data "$data" "$@" \
      >>"$log" 2>&1 &
    SERVER_PID=$!
    # Wait (at most 10 s) for the line that names both addresses.
    for _ in $(seq 1 100); do
      line=$(grep -m1 -i "lobby api on" "$log" || true)
      if [ -n "$line" ]; then
        API_ADDRESS=$(sed -E 's/.*lobby api on ([^ ,]+:[0-9]+).*/\1/I' <<<"$line")
        return 0
      fi
      kill -0 "$SERVER_PID" 2>/dev/null || break
      sleep 0.1
    done
    # The port may have been taken meanwhile: try another one.
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  done
  echo "velmora-server did not start; its last words:" >&2
  tail -n 5 "$log" >&2
  return 1
}
