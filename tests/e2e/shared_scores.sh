#!/usr/bin/env bash
# Several copies of the program finish games against one score file at the same moment.
# First, in rounds, on a folder without a score file: the copy that makes it holds it until
# it is whole, and the others wait for it as for a held file.
# The file is held by another opener while they start, so every copy waits in its retry
# loop and they all go for the file when it is let go. The waits after the name outlast
# the retries, so that no key reaches the menu, which empties the key queue. No qualifying entry may be lost,
# the file stays 1701 bytes and every table stays in falling order. Each copy's run is
# recorded, refused holds included, and replays to the same end from its recording alone.
# With TAVO_OTHER set (another build's program, such as the native one beside the node
# one), every second copy is that program: builds of both kinds keep each other out.
# Usage: shared_scores.sh SCORE_FILE_TOOL HOLDER WORK TAVO... (the program's command; the
# holder's, which holds files as the program does, with its words separated by |)
set -u
tool=$1 work=$3
IFS='|' read -ra holder <<<"$2"
tavo=("${@:4}")
copy_program() {  # copy_program I: the command of copy I
  if [ -n "${TAVO_OTHER:-}" ] && [ $(($1 % 2)) -eq 0 ]; then
    program=("$TAVO_OTHER")
  else
    program=("${tavo[@]}")
  fi
}
copies=6
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

for i in $(seq 1 $copies); do
  cat > copy$i.tavo <<SCRIPT
key x
wait 2
key b
type 000$i
key enter p
wait 3000
key m
wait 2
type COPY$i
key enter
wait 300
key enter
wait 300
key q
SCRIPT
done

failures=""
for round in 1 2 3 4 5; do
  mkdir "empty$round" && cd "empty$round" || exit 1
  pids=()
  for i in $(seq 1 $copies); do
    copy_program "$i"
    "${program[@]}" --headless --script=../copy$i.tavo > out$i.txt 2>&1 &
    pids+=($!)
  done
  for i in $(seq 1 $copies); do
    wait "${pids[$((i - 1))]}" ||
      failures+="empty folder, round $round: copy $i ended with $?: $(cat out$i.txt)"$'\n'
  done
  "$tool" show TAVO1316.SCO 208 > table.txt
  for i in $(seq 1 $copies); do
    grep -q "^0\.[0-5] $(printf '"%-10s"00 ' COPY$i)" table.txt ||
      failures+="empty folder, round $round: COPY$i was not kept"$'\n'
  done
  for want in '^size 1701$' '^falling$'; do
    grep -q "$want" table.txt || failures+="empty folder, round $round: table lacks $want"$'\n'
  done
  cd ..
done

# Table 0 (BEGINNER, SLOW) holds nine low scores that every game beats.
"$tool" make TAVO1316.SCO 208 0.0:S9:9:1:1:1 0.1:S8:8:1:1:1 0.2:S7:7:1:1:1 0.3:S6:6:1:1:1 \
  0.4:S5:5:1:1:1 0.5:S4:4:1:1:1 0.6:S3:3:1:1:1 0.7:S2:2:1:1:1 0.8:S1:1:1:1:1 || exit 1

# Held by the holder, which holds files as the program's platform does, and lets go when
# its input ends, 2 seconds after the copies started.
mkfifo release
"${holder[@]}" TAVO1316.SCO < release > held.txt &
holder_pid=$!
exec 3> release
for _ in $(seq 1 300); do
  grep -q held held.txt && break
  kill -0 $holder_pid 2> /dev/null || break
  sleep 0.1
done
grep -q held held.txt || { echo "the holder took no hold"; exit 1; }
pids=()
for i in $(seq 1 $copies); do
  copy_program "$i"
  "${program[@]}" --headless --script=copy$i.tavo --record=copy$i.rec > out$i.txt 2> err$i.txt 3>&- &
  pids+=($!)
done
sleep 2
exec 3>&-
wait $holder_pid || { echo "the holder failed"; exit 1; }
rm -f release held.txt
for i in $(seq 1 $copies); do
  wait "${pids[$((i - 1))]}"
  rc=$?
  [ $rc -eq 0 ] || failures+="copy $i ended with status $rc: $(cat out$i.txt err$i.txt)"$'\n'
done
leftover=$(ls | grep '\.lck' || true)
[ -z "$leftover" ] || failures+="lock files left behind: $leftover"$'\n'

mkdir -p replay
for i in $(seq 1 $copies); do
  grep -q "^f open-excl TAVO1316.SCO -1$" copy$i.rec || failures+="copy $i met no refused hold"$'\n'
  copy_program "$i"
  (cd replay && "${program[@]}" --headless --replay=../copy$i.rec > out$i.txt 2> err$i.txt < /dev/null)
  rc=$?
  { cat out$i.txt; grep '^game 1: ' replay/out$i.txt; } | cmp -s - replay/out$i.txt ||
    failures+="copy $i replayed to other output: $(cat replay/out$i.txt replay/err$i.txt)"$'\n'
  [ $rc -eq 0 ] || failures+="copy $i replayed with status $rc: $(cat replay/err$i.txt)"$'\n'
done
[ ! -e replay/TAVO1316.SCO ] || failures+="a replay wrote the score file"$'\n'

"$tool" show TAVO1316.SCO 208 > table.txt
for i in $(seq 1 $copies); do
  n=$(grep -c "^0\.[0-8] $(printf '"%-10s"00 ' COPY$i)" table.txt)
  [ "$n" -eq 1 ] || failures+="COPY$i is in table 0 $n times"$'\n'
done
for want in '^0\.6 "S9        "00 9 ' '^0\.7 "S8        "00 8 ' '^0\.8 "S7        "00 7 ' \
  '^size 1701$' '^defaults 72$' '^falling$'; do
  grep -q "$want" table.txt || failures+="table lacks: $want"$'\n'
done
if [ -n "$failures" ]; then
  printf '%s--- score file:\n' "$failures"
  cat table.txt
  exit 1
fi
echo "shared_scores: $copies copies, every entry kept"
