#!/usr/bin/env bash
# A copy killed at each step of making and updating a score file (TAVO_STOP_AT stops the
# program at a named step as a kill does), and holders that died leaving their lock files:
# the next game reads its table or starts a new one, keeps every entry that was there,
# stores its own, and leaves nothing but the score file behind.
# Usage: crash_points.sh SCORE_FILE_TOOL WORK TAVO... (the program's command)
set -u
tool=$1 work=$2
tavo=("${@:3}")
source "$(dirname "$0")/game_script.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

game() {  # game NAME: one game whose score makes the table, stored as NAME
  game_script "$1" > ../game.tavo
  "${tavo[@]}" --headless --script=../game.tavo > ../out.txt 2> ../err.txt
}

failures=""
check() {  # check CASE [KEPT]: the next game after the case stores AFTER and keeps KEPT
  game AFTER
  local rc=$? left
  [ $rc -eq 0 ] || failures+="$1: the next game ended with $rc: $(cat ../out.txt ../err.txt)"$'\n'
  "$tool" show TAVO1316.SCO 208 > ../table.txt 2>&1
  for want in '^0\.[0-8] "AFTER     "00 ' ${2:+"\"$2 *\"00 "} '^size 1701$'; do
    grep -q "$want" ../table.txt || failures+="$1: the table lacks $want"$'\n'
  done
  # The score file and the entries' kept recordings: what a copy killed while keeping its
  # entry's recording left (its hold and unfinished copy) the next game's hold removes.
  left=$(ls -A | grep -v -E '^TAVO1316(\.SCO|-[a-z]+-[a-z]+-[0-9]+-[0-9]{4}-[0-9a-f]{16}\.rec)$' |
    tr '\n' ' ')
  [ -z "$left" ] || failures+="$1: left behind: $left"$'\n'
}

# Killed at each step: with no score file (making it), and with one (updating it).
steps="lock-written lock-linked lock-taken written closing new-written new-linked"
for step in $steps; do
  for start in new update; do
    rm -rf "$step-$start" && mkdir "$step-$start" && cd "$step-$start" || exit 1
    [ $start = new ] || "$tool" make TAVO1316.SCO 208 0.0:KEEP:5:6:7:8 || exit 1
    TAVO_STOP_AT=$step game BEFORE
    # An update writes the file in place: it passes no step of a new file.
    if [ $? -eq 0 ] && ! [[ $start = update && $step = new-* ]]; then
      failures+="$step ($start): the copy was not stopped there"$'\n'
    fi
    check "killed at $step ($start)" "$([ $start = new ] || echo KEEP)"
    cd ..
  done
done

# What dead holders left: FILE|TEXT|AGE in seconds, several joined by ';'. A dead holder's id: a process
# that has just ended.
bash -c 'exit 0' &
wait $!
dead=$!
# A live process that holds nothing (1), its real start and this boot, and a boot of before.
boot=$(cat /proc/sys/kernel/random/boot_id)
start=$(sed 's/.*) //' /proc/1/stat | cut -d' ' -f20)
leftovers=(
  "TAVO1316.SCO.lck|1 since $((start + 1)) $boot\n|0"
  "TAVO1316.SCO.lck|1 flock since $start 00000000-0000-0000-0000-000000000000\n|0"
  "TAVO1316.SCO.lck|32 windows\n|10"
  "TAVO1316.SCO.lck|$dead\n|0;TAVO1316.SCO.lck.$dead.brk|$dead\n|0"
  "TAVO1316.SCO.lck|$dead\n|0"
  "TAVO1316.SCO.lck|$dead flock\n|0"
  "TAVO1316.SCO.lck||10"
  "TAVO1316.SCO.lck|garbage|10"
  "TAVO1316.SCO.lck|0\n|10"
  "TAVO1316.SCO.lck|$dead\n|0;TAVO1316.SCO.lck.brk|$dead\n|0"
  "TAVO1316.SCO.lck|$dead\n|0;TAVO1316.SCO.lck.brk||10"
  "TAVO1316.SCO.new|half a table|0;TAVO1316.SCO.lck.$dead.new|$dead\n|0"
)
n=0
for case in "${leftovers[@]}"; do
  n=$((n + 1))
  rm -rf "left$n" && mkdir "left$n" && cd "left$n" || exit 1
  "$tool" make TAVO1316.SCO 208 0.0:KEEP:5:6:7:8 || exit 1
  IFS=';' read -ra files <<< "$case"
  for file in "${files[@]}"; do
    IFS='|' read -r name text age <<< "$file"
    printf "$text" > "$name"
    touch -d "-$age seconds" "$name"
  done
  check "left: $case" KEEP
  cd ..
done

# Killed while it removes a dead holder's lock file, under its own .brk.
rm -rf broken && mkdir broken && cd broken || exit 1
"$tool" make TAVO1316.SCO 208 0.0:KEEP:5:6:7:8 || exit 1
printf "$dead\n" > TAVO1316.SCO.lck
TAVO_STOP_AT=lock-broken game BEFORE
# Windows takes a left lock file over as it is (its own go with their handles): it breaks none.
if [ $? -eq 0 ] && [[ "${tavo[*]}" != *.exe* ]]; then
  failures+="lock-broken: the copy was not stopped there"$'\n'
fi
check "killed at lock-broken" KEEP
cd ..

if [ -n "$failures" ]; then
  printf '%s' "$failures"
  exit 1
fi
echo "crash_points: every step and every leftover recovered"
