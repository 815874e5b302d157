#!/usr/bin/env bash
# lint_packages.sh PACKAGES_DIR BIN_DIR WORK: the checks a Debian package and
# the files in it must pass: lintian (no errors; its warnings are printed),
# desktop-file-validate, appstreamcli validate and systemd-analyze verify.
set -uo pipefail
packages=$1 bin=$2 work=$3

client=$(ls "$packages"/velmora_*.deb 2>/dev/null | head -1)
server=$(ls "$packages"/velmora-server_*.deb 2>/dev/null | head -1)
if [ -z "$client" ] || [ -z "$server" ]; then
  echo "SKIPPED: no packages in $packages (run make package)"
  exit 77
fi
if [ "$client" -ot "$bin/velmora" ] || [ "$server" -ot "$bin/velmora-server" ]; then
  echo "SKIPPED: the packages are older than the programs (run make package)"
  exit 77
fi

rm -rf "$work" && mkdir -p "$work/root"
failed=0
for deb in "$client" "$server"; do
  dpkg-deb -x "$deb" "$work/root" || failed=1
  echo "--- lintian $(basename "$deb")"
  lintian --tag-display-limit 0 "$deb" | tee "$work/lintian-$(basename "$deb").txt"
  if grep -q '^E:' "$work/lintian-$(basename "$deb").txt"; then
    echo "FAILED: lintian reports errors for $(basename "$deb")"
    failed=1
  fi
done

echo "--- desktop-file-validate"
desktop-file-validate "$work"/root/usr/share/applications/*.desktop || failed=1
echo "--- appstreamcli validate"
appstreamcli validate --no-net --pedantic "$work"/root/usr/share/metainfo/*.metainfo.xml || failed=1
echo "--- systemd-analyze verify"
# It checks that the programs the unit names exist: at their installed place,
# inside the unpacked root.
# systemd-analyze needs the system's own units beside ours in that root.
cp -rn /lib/systemd/system/. "$work/root/lib/systemd/system/" 2>/dev/null
# The template unit for several servers on one machine is checked as an
# instance of it.
for unit in velmora-server.service velmora-server@east.service; do
  out=$(MANPATH="$work/root/usr/share/man" systemd-analyze verify --root="$work/root" "$unit" 2>&1)
  echo "$out"
  if [ -n "$out" ]; then
    echo "FAILED: systemd-analyze verify of $unit is not clean"
    failed=1
  fi
done

echo "--- systemd-analyze security"
for unit in velmora-server.service velmora-server@east.service; do
  rating=$(systemd-analyze security --offline=yes --root="$work/root" "$unit" 2>/dev/null | grep 'Overall exposure level')
  echo "$rating"
  if ! echo "$rating" | grep -Eq ' (SAFE|OK) '; then
    echo "FAILED: $unit is rated worse than OK"
    failed=1
  fi
done

echo "--- conffiles"
dpkg-deb --ctrl-tarfile "$server" | tar -xO ./conffiles | tee "$work/conffiles"
grep -qx /etc/velmora/server.conf "$work/conffiles" || { echo "FAILED: server.conf is no conffile"; failed=1; }

echo "--- no espeak-ng at run time"
if dpkg-deb -f "$client" Depends | grep -q espeak; then echo "FAILED: the client depends on espeak-ng"; failed=1; fi
ls "$work"/root/usr/share/velmora/common/pkwvz/vstd*.wav >/dev/null 2>&1 ||
  { echo "FAILED: the package holds no voices"; failed=1; }
for size in 16x16 32x32 48x48 64x64 128x128 256x256; do
  [ -s "$work/root/usr/share/icons/hicolor/$size/apps/velmora.png" ] || { echo "FAILED: no $size icon"; failed=1; }
done

[ $failed -eq 0 ] && echo "packages: all checks pass"
exit $failed
