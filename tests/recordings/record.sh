#!/usr/bin/env bash
# Records the corpus again: each NAME.tavo here, played headless in an empty directory
# (its "#! args:" and "#! stdin:" lines as the end-to-end tests take them), gives NAME.rec
# and NAME.txt, what `tavo --verify` says of it. Only after the rules version was raised
# on purpose (HACKING.md). Usage: record.sh TAVO (the program, e.g. build/tavo)
set -eu
tavo=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for script in "$here"/*.tavo; do
  name=$(basename "$script" .tavo)
  read -ra args <<< "$(sed -n 's/^#! args: //p' "$script")"
  rm -rf "${work:?}"/* && cd "$work"
  sed -n 's/^#! stdin: \{0,1\}//p' "$script" |
    "$tavo" --headless --script="$script" --record="$here/$name.rec" "${args[@]}" > /dev/null
  "$tavo" --verify="$here/$name.rec" > "$here/$name.txt"
  echo "$name: $(grep -c '^game ' "$here/$name.txt") games, $(grep -c '^entry ' "$here/$name.txt") entries"
done
