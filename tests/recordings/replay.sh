#!/usr/bin/env bash
# The corpus: every NAME.rec here replays headless to status 0 with the game lines of
# NAME.txt, and `tavo --verify` says exactly NAME.txt of it. A change in what the game does
# fails this until the rules version is raised and the corpus recorded again (record.sh).
# Usage: replay.sh WORK TAVO... (the program's command)
set -u
work=$1
tavo=("${@:2}")
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
for rec in "$here"/*.rec; do
  name=$(basename "$rec" .rec)
  "${tavo[@]}" --headless --replay="$rec" > replay.txt 2> replay-err.txt
  rc=$?
  grep '^game ' "$here/$name.txt" > want.txt
  grep '^game ' replay.txt > got.txt
  if [ $rc -ne 0 ] || ! cmp -s got.txt want.txt; then
    echo "$name: the replay ends with status $rc and:"
    cat got.txt replay-err.txt
    failures=$((failures + 1))
  fi
  "${tavo[@]}" --verify="$rec" > verify.txt 2> verify-err.txt
  rc=$?
  if [ $rc -ne 0 ] || ! cmp -s verify.txt "$here/$name.txt"; then
    echo "$name: --verify ends with status $rc and:"
    cat verify.txt verify-err.txt
    failures=$((failures + 1))
  fi
  if [ -n "$(ls -A | grep -v -e '^replay' -e '^verify' -e '^want' -e '^got')" ]; then
    echo "$name: the replay left files: $(ls -A)"
    failures=$((failures + 1))
  fi
done
[ "$(ls "$here"/*.rec | wc -l)" -ge 3 ] || { echo "the corpus is missing"; failures=1; }
exit $((failures > 0))
