#!/usr/bin/env bash
# clang-tidy, with the checks of .clang-tidy, on the C++ sources that a change touches:
#   scripts/tidy-changed.sh [BUILD]
# The change is everything since the branch left main (the working tree included), or on
# main itself its last commit; TAVO_TIDY_BASE=REV names another base. A changed header
# brings in the source of the same name. Sources that BUILD does not compile (another
# platform's) are passed over; BUILD must have been configured with
# -DCMAKE_EXPORT_COMPILE_COMMANDS=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tidy=${CLANG_TIDY:-clang-tidy-14}
db="$build/compile_commands.json"
if [ ! -f "$db" ]; then
  echo "tidy-changed: $db is missing (configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2
  exit 2
fi

base=${TAVO_TIDY_BASE:-}
if [ -z "$base" ]; then
  head=$(git rev-parse HEAD)
  if git rev-parse -q --verify main >/dev/null && [ "$(git merge-base HEAD main)" != "$head" ]; then
    base=$(git merge-base HEAD main)
  elif git rev-parse -q --verify HEAD~1 >/dev/null; then
    base=HEAD~1
  else
    echo "tidy-changed: no earlier commit to compare with: nothing to check"
    exit 0
  fi
fi

declare -A wanted=()
while IFS= read -r f; do
  case "$f" in
    *.cpp) wanted["$f"]=1 ;;
    *.h) [ -f "${f%.h}.cpp" ] && wanted["${f%.h}.cpp"]=1 ;;
  esac
done < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h')

files=()
for f in "${!wanted[@]}"; do
  grep -q "\"file\": \"$PWD/$f\"" "$db" && files+=("$f")
done
if [ ${#files[@]} -eq 0 ]; then
  echo "tidy-changed: no changed source that $build compiles"
  exit 0
fi
echo "tidy-changed: ${#files[@]} sources changed since $(git rev-parse --short "$base")"
printf '%s\n' "${files[@]}" | sort |
  xargs -P "${JOBS:-$(nproc)}" -n 1 "$tidy" -p "$build" --quiet --extra-arg=-Wno-error \
    2> >(grep -v '^[0-9]* warnings generated\.$' >&2)
