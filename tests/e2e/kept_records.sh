#!/usr/bin/env bash
# Each high-score entry keeps the recording of the run up to it beside the score file,
# which verifies to that entry; the entry that falls off its table takes its recording
# with it. The score file is the same as without them.
# Usage: kept_records.sh SCORE_FILE WORK TAVO... (the score file tool, the program)
set -u
scores=$1
work=$2
tavo=("${@:3}")
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}
play() {  # board, name: a game on SLOW and BEGINNER, left alone, and its entry
  printf 'key x\nwait 2\nkey b\ntype %s\nkey enter p\nwait 3000\nkey m\nwait 2\ntype %s\nkey enter\nwait 2\nkey enter\nwait 2\nkey q\n' \
    "$1" "$2" > play.tavo
  "${tavo[@]}" --headless --script=play.tavo > out.txt 2> err.txt || fail "$2: status $?: $(cat err.txt)"
  [ -s err.txt ] && fail "$2: $(cat err.txt)"
}
kept() { ls TAVO1316-slow-beginner-*.rec 2> /dev/null; }

play 0042 Alone
first=$(kept)
[ "$(echo "$first" | wc -w)" -eq 1 ] || fail "one recording for the first entry: $(ls)"
[ "$(stat -c %s TAVO1316.SCO)" -eq 1701 ] || fail "the score file is no longer 1701 bytes"
"$scores" show TAVO1316.SCO 208 | grep -q '^0.0 "Alone     "00 35563 196 36 42$' ||
  fail "the entry: $("$scores" show TAVO1316.SCO 208 | head -1)"
printf '%s\n' 'game 1: score 35563, blocks 196, seconds 36, board 0042' \
  'entry 1: "Alone     ", score 35563, blocks 196, seconds 36, board 0042, 16x13 slow beginner' \
  > want.txt
"${tavo[@]}" --verify="$first" > verify.txt 2> err.txt || fail "--verify: status $?: $(cat err.txt)"
cmp -s verify.txt want.txt || fail "--verify says: $(cat verify.txt err.txt)"
"${tavo[@]}" --headless --replay="$first" > replay.txt 2> err.txt ||
  fail "--replay: status $?: $(cat err.txt)"
grep -q '^game 1: score 35563' replay.txt || fail "--replay says: $(cat replay.txt)"

# Alone at rank 9 under eight better entries: a better game pushes it off.
"$scores" make TAVO1316.SCO 208 0.0:A:90000:1:2:3 0.1:B:89000:1:2:3 0.2:C:88000:1:2:3 \
  0.3:D:87000:1:2:3 0.4:E:86000:1:2:3 0.5:F:85000:1:2:3 0.6:G:84000:1:2:3 0.7:H:83000:1:2:3 \
  0.8:Alone:35563:196:36:42
play 0002 Better
second=$(kept)
[ "$(echo "$second" | wc -w)" -eq 1 ] && [ "$second" != "$first" ] ||
  fail "only the new entry's recording is left: $(ls)"
"${tavo[@]}" --verify="$second" 2>&1 | grep -q '^entry 1: "Better    ", score 62378,' ||
  fail "--verify of the second: $("${tavo[@]}" --verify="$second" 2>&1)"
"$scores" show TAVO1316.SCO 208 | grep -q '^0.8 "Better    "00 62378 ' ||
  fail "the table: $("$scores" show TAVO1316.SCO 208 | head -9)"
exit $((failures > 0))
