#!/usr/bin/env bash
# A short soak so the tool cannot rot: six clients and two tables of bots for
# half a minute with quick answers, a cut every few seconds. Passes when no
# packet was lost or doubled, rounds were settled at both kinds of table and
# at least one cut client came back through its reconnection.
#
#   tools/soak/smoke.sh BIN_DIR
set -uo pipefail
bin=${1:?usage: smoke.sh BIN_DIR}
for program in velmora-server velmora-soak-clients; do
  [ -x "$bin/$program" ] || { echo "smoke: $program is not built"; exit 77; }
done
here=$(dirname "$0")
out=$(SOAK_CLIENT_OPTIONS="--autoplay-pause-ms 50" "$here/soak.sh" "$bin" 6 30 2 3000 \
        --bot-think-ms 50 --bot-fill-ms 300 2>&1)
status=$?
echo "$out"
[ $status -eq 0 ] || { echo "smoke: the soak failed ($status)"; exit 1; }
grep -Eq "cuts [1-9][0-9]*; reconnect logins answered: accepted [1-9]" <<< "$out" ||
  { echo "smoke: no cut client came back through its reconnection"; exit 1; }
grep -Eq "rounds settled [1-9][0-9]* at tables with clients, [1-9][0-9]* at tables of bots alone" <<< "$out" ||
  { echo "smoke: rounds were not settled at both kinds of table"; exit 1; }
echo "smoke: passed"
