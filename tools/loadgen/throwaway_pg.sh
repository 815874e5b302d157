# Sourced by the load scripts: a PostgreSQL cluster of their own in a folder
# under WORK, on a Unix socket there, thrown away when the script ends.
# As root it runs as nobody, since PostgreSQL refuses to run as root.
#
#   throwaway_pg_start WORK [SERVER SETTINGS...]   e.g. -c fsync=off
#     sets $throwaway_pg_url (the servers' --database) and $throwaway_pg_data
#   throwaway_pg_stop                               from the script's cleanup

throwaway_pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
throwaway_pg_as=() throwaway_pg_data='' throwaway_pg_url=''

throwaway_pg_start() {
  local work=$1
  shift
  local folder="$work/pg" settings="-c listen_addresses='' -c unix_socket_directories=$work/pg"
  local s
  for s in "$@"; do settings+=" $s"; done
  if [ "$(id -u)" -eq 0 ]; then chown nobody "$work"; throwaway_pg_as=(runuser -u nobody --); fi
  "${throwaway_pg_as[@]}" mkdir -p "$folder"
  "${throwaway_pg_as[@]}" "$throwaway_pg_bin/initdb" -D "$folder/data" -U velmora --auth=trust -E UTF8 \
    --locale=C >"$work/initdb.log"
  throwaway_pg_data="$folder/data"
  "${throwaway_pg_as[@]}" "$throwaway_pg_bin/pg_ctl" -D "$throwaway_pg_data" -l "$folder/server.log" -w \
    -o "$settings" start >/dev/null
  "${throwaway_pg_as[@]}" "$throwaway_pg_bin/createdb" -h "$folder" -U velmora velmora
  throwaway_pg_url="postgresql:///velmora?host=$folder&user=velmora"
}

throwaway_pg_stop() {
  [ -n "$throwaway_pg_data" ] || return 0
  "${throwaway_pg_as[@]}" "$throwaway_pg_bin/pg_ctl" -D "$throwaway_pg_data" -m immediate -w stop >/dev/null 2>&1 || true
}
