#!/usr/bin/env bash
# package.sh CPACK CONFIG WORK SCORES SANITIZE: builds the Debian package, has lintian check
# it, unpacks it into an empty directory and plays a game with the unpacked program.
set -euo pipefail
cpack=$1 config=$2 work=$3 scores=$4 sanitize=$5
here=$(cd "$(dirname "$0")" && pwd)
if [ "$sanitize" = ON ]; then
  echo "skipped: the sanitizer build is not for packaging"
  exit 77
fi
fail() {
  echo "package: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work/root" "$work/start"
"$cpack" --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  fail "cpack failed"
}
debs=("$work"/out/tavo_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "no package in $work/out"

lintian --fail-on error "$deb" || fail "lintian reports errors"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libpng16-16 libsdl2-2.0-0; do
  [[ $depends == *"$lib "* ]] || fail "Depends lacks $lib: $depends"
done

dpkg-deb -x "$deb" "$work/root"
root=$work/root
for f in usr/games/tavo usr/share/man/man6/tavo.6.gz \
  usr/share/applications/org.tavogame.tavo.desktop \
  usr/share/metainfo/org.tavogame.tavo.metainfo.xml \
  usr/share/doc/tavo/copyright usr/share/doc/tavo/changelog.gz "usr/share/doc/tavo/TAVO!.DOC"; do
  [ -f "$root/$f" ] || fail "no $f in the package"
done
for size in 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/org.tavogame.tavo.png
  [ -f "$icon" ] || fail "no $size-pixel icon"
  head -c 24 "$icon" | od -An -tx1 | tr -d ' \n' | grep -q "0000$(printf %04x "$size")0000$(printf %04x "$size")$" ||
    fail "the $size-pixel icon is not $size x $size"
done
gzip -t "$root/usr/share/man/man6/tavo.6.gz" || fail "the manual page is not gzipped"
appstreamcli validate-tree --no-net --pedantic "$root" ||
  fail "the metadata, the desktop entry and the icon do not fit together as installed"

# The unpacked program plays a game; its files go to the data directory only.
cp "$here/game.tavo" "$work/start/"
(cd "$work/start" && "$root/usr/games/tavo" --headless --script=game.tavo --data-dir="$work/data") ||
  fail "the unpacked program ended with status $?"
[ "$(ls "$work/start")" = game.tavo ] || fail "files where it was started: $(ls "$work/start")"
table=$("$scores" show "$work/data/TAVO1316.SCO" 208)
[[ $table == *'2.0 "DEB       "'* ]] || fail "no DEB first in the FAST table: $table"
echo "package: $deb passes"

# The records server's package beside it: lintian clean, its service sound, its programs
# where the service starts them.
records=("$work"/out/tavo-records_*.deb)
[ -f "${records[0]}" ] || fail "no tavo-records package in $work/out"
lintian --fail-on error "${records[0]}" || fail "lintian reports errors in tavo-records"
dpkg-deb -x "${records[0]}" "$work/records"
for f in usr/bin/tavo-records usr/bin/tavo-records-check lib/systemd/system/tavo-records.service \
  usr/share/man/man1/tavo-records.1.gz usr/share/doc/tavo-records/copyright; do
  [ -f "$work/records/$f" ] || fail "no $f in the tavo-records package"
done
unit=$work/tavo-records.service
sed "s|/usr/bin/|$work/records/usr/bin/|" "$work/records/lib/systemd/system/tavo-records.service" >"$unit"
systemd-analyze verify "$unit" || fail "systemd finds fault with the service"
"$work/records/usr/bin/tavo-records" --help | grep -q -- --trusted-proxy ||
  fail "the unpacked records server does not run"
echo "package: ${records[0]} passes"
