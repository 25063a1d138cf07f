#!/usr/bin/env bash
# Runs every fuzz target of a TAVO_FUZZ build for SECONDS each, JOBS at a time (default:
# all at once), from its seeds in fuzz/corpus/NAME/ and what earlier runs found in
# BUILD/corpus/NAME/. An input that breaks a target is copied into fuzz/corpus/NAME/, to
# be kept there as a regression case, and the run fails.
#   scripts/fuzz.sh BUILD SECONDS [JOBS]
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
seconds=$2
targets=("$build"/fuzz/fuzz_*)
jobs=${3:-${#targets[@]}}
[ -x "${targets[0]}" ] || { echo "fuzz: no targets in $build/fuzz" >&2; exit 1; }

run() {
  local name=$1 bin=$2
  rm -rf "$build/found/$name"
  mkdir -p "$build/corpus/$name" "$build/found/$name"
  # The program's own output (a replay's, say) stays out of the log.
  "$bin" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 -close_fd_mask=1 \
    -artifact_prefix="$build/found/$name/" "$build/corpus/$name" "$PWD/fuzz/corpus/$name" \
    2>&1 | grep -v '^tavo: ' >"$build/$name.log"
  echo "${PIPESTATUS[0]}" >"$build/$name.status"
}

for bin in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run "$(basename "$bin" | sed 's/^fuzz_//')" "$bin" &
done
wait

status=0
for bin in "${targets[@]}"; do
  name=$(basename "$bin" | sed 's/^fuzz_//')
  cov=$(grep -o 'cov: [0-9]*' "$build/$name.log" | tail -1)
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/$name.log" | grep -o '[0-9]*$')
  found=()
  for f in "$build/found/$name"/{crash,leak,timeout,oom}-*; do [ -e "$f" ] && found+=("$f"); done
  if [ ${#found[@]} -gt 0 ] || [ "$(cat "$build/$name.status")" != 0 ]; then
    status=1
    [ ${#found[@]} -gt 0 ] && cp "${found[@]}" "fuzz/corpus/$name/"
    echo "fuzz $name: FAILED (${cov:-cov: ?}), see $build/$name.log"
    for f in "${found[@]}"; do echo "  kept as fuzz/corpus/$name/$(basename "$f")"; done
  else
    echo "fuzz $name: ${cov:-cov: ?}, ${runs:-?} runs in ${seconds}s"
  fi
done
exit $status
