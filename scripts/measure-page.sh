#!/usr/bin/env bash
# CPU use of the web page (build-web/tavo.html, as `make web` builds it) in headless
# chromium over SECONDS (default 10): while the title board burns and at the menu (in mode
# 0 and in 1280x1024), as the page's main-thread task time that Chromium reports and as the
# CPU time of all the browser's processes. scripts/measure-window.sh measures the window.
#   scripts/measure-page.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build-web/tavo.html ] || { echo "measure-page: no build-web/tavo.html (make web)" >&2; exit 1; }
[ -d tests/web/node_modules ] || { echo "measure-page: run scripts/install-deps.sh web" >&2; exit 1; }
TAVO_PAGE=build-web/tavo.html node tests/web/measure.mjs "${1:-10}"
