#!/usr/bin/env bash
# check_license.sh LICENSE COPYRIGHT METAINFO: the licence file, the package's copyright
# file and the AppStream metadata say the same: MIT, the same holders, the same text.
set -euo pipefail
license=$1 copyright=$2 metainfo=$3
fail() {
  echo "license: $*" >&2
  exit 1
}

[ "$(head -n 1 "$license")" = "MIT License" ] || fail "$license is not the MIT licence"
holders=$(sed -n 's/^Copyright (c) //p' "$license")
[ -n "$holders" ] || fail "$license names no holders"
grep -qx "Copyright: $holders" "$copyright" || fail "$copyright lacks Copyright: $holders"
[ "$(grep -c '^License: MIT$' "$copyright")" = 2 ] ||
  fail "$copyright does not license its files under MIT and give the text"

# The text of the stand-alone License paragraph, unfolded, is the licence's from its
# "Permission" line on.
text=$(awk '/^License: MIT$/ { n++ } n == 2 && /^ / { sub(/^ /, ""); print ($0 == "." ? "" : $0) }' \
  "$copyright")
[ "$text" = "$(sed -n '/^Permission/,$p' "$license")" ] || fail "$copyright's text is not $license's"

grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "$metainfo: project_license"
grep -q '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" ||
  fail "$metainfo: metadata_license"
echo "license: MIT everywhere"
