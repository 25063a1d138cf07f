#!/usr/bin/env bash
# One copy is stopped while it holds the score file (TAVO_PAUSE_AT=lock-taken: its first
# open, where it reads the table after its game); a second copy that finishes a game
# meanwhile is kept out, tries for its 80 ticks and ends with the open error, without
# writing. Once the first goes on, its entry is stored and the table is whole. The same
# when there is no score file: the first copy holds the one it is making, which the second
# sees as a file there and waits for as for a held one. With TAVO_OTHER set (another build's program), the copies are one of each build, both ways
# round.
# Usage: held_copies.sh SCORE_FILE_TOOL WORK TAVO... (the program's command)
set -u
tool=$1 work=$2
tavo=("${@:3}")
other=("${tavo[@]}")
[ -z "${TAVO_OTHER:-}" ] || other=("$TAVO_OTHER")
source "$(dirname "$0")/game_script.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

game_script FIRST > FIRST.tavo
game_script SECOND > SECOND.tavo
game_script THIRD > THIRD.tavo

failures=""
stopped() {  # stopped PID STEP: waits until the copy stops at STEP (a Windows one makes
  # STEP.paused and waits while it is there); false when it ends or takes too long
  local state="" n=0
  while [ "$state" != T ] && [ $n -lt 600 ]; do
    state=$(sed 's/.*) //' "/proc/$1/stat" 2> /dev/null | cut -c1)
    [ -e "$2.paused" ] && state=T
    [ -n "$state" ] || return 1
    [ "$state" = T ] || sleep 0.05
    n=$((n + 1))
  done
  [ "$state" = T ]
}
round() {  # round NAME new|old FIRST_COMMAND... -- SECOND_COMMAND...: no score file, or one
  local name=$1 file=$2
  shift 2
  local first=() second=()
  while [ "$1" != "--" ]; do first+=("$1"); shift; done
  shift
  second=("$@")
  rm -rf "$name" && mkdir "$name" && cd "$name" || exit 1
  [ "$file" = new ] || "$tool" make TAVO1316.SCO 208 || exit 1
  TAVO_PAUSE_AT=lock-taken "${first[@]}" --headless --script=../FIRST.tavo > first.txt 2>&1 &
  local pid=$!
  stopped $pid lock-taken || failures+="$name: the first copy never stopped at its hold"$'\n'
  "${second[@]}" --headless --script=../SECOND.tavo --record=second.rec > second.txt 2>&1
  local rc=$?
  grep -q "^f open-excl TAVO1316.SCO -1$" second.rec ||
    failures+="$name: the second copy never waited for the held file"$'\n'
  rm -f second.rec
  kill -CONT "$pid"
  rm -f lock-taken.paused
  wait "$pid"
  local first_rc=$?
  [ $rc -eq 1 ] && grep -q "Could not open high score file" second.txt ||
    failures+="$name: the second copy ended with $rc: $(cat second.txt)"$'\n'
  [ $first_rc -eq 0 ] || failures+="$name: the first copy ended with $first_rc: $(cat first.txt)"$'\n'
  "$tool" show TAVO1316.SCO 208 > table.txt
  grep -q '^0\.0 "FIRST     "00 ' table.txt || failures+="$name: FIRST was not stored"$'\n'
  ! grep -q 'SECOND' table.txt || failures+="$name: SECOND was stored past the hold"$'\n'
  left=$(ls | grep -v -E '^(TAVO1316\.SCO|first\.txt|second\.txt|table\.txt)$' |
    grep -v -E '^TAVO1316-[a-z]+-[a-z]+-[0-9]+-[0-9]{4}-[0-9a-f]{16}\.rec$' | tr '\n' ' ')
  [ -z "$left" ] || failures+="$name: left behind: $left"$'\n'
  cd ..
}
# stale_lock_folder NAME: a new folder NAME, entered, with a score file and a lock file
# that names a process gone.
stale_lock_folder() {
  rm -rf "$1" && mkdir "$1" && cd "$1" || exit 1
  "$tool" make TAVO1316.SCO 208 || exit 1
  bash -c 'exit 0' &
  wait $!
  echo $! > TAVO1316.SCO.lck
}
# Two copies break one stale lock: the first has judged it and waits (lock-judged) while
# the second breaks it and holds the file (lock-taken). The first, going on, takes the
# second's lock away, sees that it is not the one it judged, and puts it back: it is kept
# out for its 80 ticks.
breaking() {  # breaking FIRST_COMMAND... -- SECOND_COMMAND...
  local first=() second=()
  while [ "$1" != "--" ]; do first+=("$1"); shift; done
  shift
  second=("$@")
  stale_lock_folder breaking
  TAVO_PAUSE_AT=lock-judged "${first[@]}" --headless --script=../FIRST.tavo \
    --record=first.rec > first.txt 2>&1 &
  local first_pid=$!
  stopped $first_pid lock-judged || failures+="breaking: the first copy never judged the lock"$'\n'
  TAVO_PAUSE_AT=lock-taken "${second[@]}" --headless --script=../SECOND.tavo > second.txt 2>&1 &
  local second_pid=$!
  stopped $second_pid lock-taken || failures+="breaking: the second copy never held"$'\n'
  kill -CONT $first_pid
  rm -f lock-judged.paused
  wait $first_pid
  local first_rc=$?
  kill -CONT $second_pid
  rm -f lock-taken.paused
  wait $second_pid || failures+="breaking: the second copy ended with $?: $(cat second.txt)"$'\n'
  [ $first_rc -eq 1 ] && grep -q "^f open-excl TAVO1316.SCO -1$" first.rec ||
    failures+="breaking: the first copy held with the second ($first_rc): $(cat first.txt)"$'\n'
  "$tool" show TAVO1316.SCO 208 > table.txt
  grep -q '^0\.0 "SECOND    "00 ' table.txt || failures+="breaking: SECOND was not stored"$'\n'
  cd ..
}

# The same, but the first copy also waits after its swap, before it looks at what it took
# (lock-broken): the name is never free, so a third copy that comes then finds a live lock
# and is kept out, and the first swaps the second's lock back. Only a program that can swap
# two names at once (not node's, not Windows') breaks a lock so.
swapping() {  # swapping FIRST_COMMAND... -- SECOND_COMMAND...
  local first=() second=()
  while [ "$1" != "--" ]; do first+=("$1"); shift; done
  shift
  second=("$@")
  stale_lock_folder swapping
  TAVO_PAUSE_AT=lock-judged,lock-broken "${first[@]}" --headless --script=../FIRST.tavo \
    --record=first.rec > first.txt 2>&1 &
  local first_pid=$!
  stopped $first_pid lock-judged || failures+="swapping: the first copy never judged the lock"$'\n'
  TAVO_PAUSE_AT=lock-taken "${second[@]}" --headless --script=../SECOND.tavo > second.txt 2>&1 &
  local second_pid=$!
  stopped $second_pid lock-taken || failures+="swapping: the second copy never held"$'\n'
  kill -CONT $first_pid
  # Its next stop is the one where its own lock has the name.
  local n=0
  while ! grep -q "^$first_pid " TAVO1316.SCO.lck 2> /dev/null && [ $n -lt 200 ]; do
    sleep 0.05
    n=$((n + 1))
  done
  stopped $first_pid lock-broken && grep -q "^$first_pid " TAVO1316.SCO.lck ||
    failures+="swapping: the first copy never swapped its lock in"$'\n'
  "${second[@]}" --headless --script=../THIRD.tavo --record=third.rec > third.txt 2>&1
  local third_rc=$?
  kill -CONT $first_pid
  wait $first_pid
  local first_rc=$?
  kill -CONT $second_pid
  rm -f lock-taken.paused
  wait $second_pid || failures+="swapping: the second copy ended with $?: $(cat second.txt)"$'\n'
  [ $third_rc -eq 1 ] && grep -q "^f open-excl TAVO1316.SCO -1$" third.rec ||
    failures+="swapping: the third copy held with the second ($third_rc): $(cat third.txt)"$'\n'
  [ $first_rc -eq 1 ] && grep -q "^f open-excl TAVO1316.SCO -1$" first.rec ||
    failures+="swapping: the first copy held with the second ($first_rc): $(cat first.txt)"$'\n'
  "$tool" show TAVO1316.SCO 208 > table.txt
  grep -q '^0\.0 "SECOND    "00 ' table.txt || failures+="swapping: SECOND was not stored"$'\n'
  ! grep -q 'THIRD' table.txt || failures+="swapping: THIRD was stored past the hold"$'\n'
  cd ..
}
swaps() { [[ "$1" != node && "$*" != *.exe* ]]; }  # swaps PROGRAM...: it can swap names

round one old "${tavo[@]}" -- "${other[@]}"
# Windows takes a left lock file over as it is (its own go with their handles): it breaks none.
[[ "${tavo[*]}" == *.exe* ]] || breaking "${tavo[@]}" -- "${other[@]}"
if swaps "${tavo[@]}"; then
  swapping "${tavo[@]}" -- "${other[@]}"
elif swaps "${other[@]}"; then
  swapping "${other[@]}" -- "${tavo[@]}"
fi
round making new "${tavo[@]}" -- "${other[@]}"
[ -z "${TAVO_OTHER:-}" ] || round other old "${other[@]}" -- "${tavo[@]}"

if [ -n "$failures" ]; then
  printf '%s' "$failures"
  exit 1
fi
echo "held_copies: a held score file keeps the other copy out"
