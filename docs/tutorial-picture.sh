#!/usr/bin/env bash
# Takes the README tutorial's picture again: the page that its PAGE step wrote, as headless
# Chromium shows it in a 1280x1240 window, into docs/tutorial-page.png. Follow the tutorial
# first (or name another page).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
page="$(realpath "${1:-$root/tutorial/DEMO.HTM}")"
profile="$(mktemp -d)"
trap 'rm -rf "$profile"' EXIT
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$profile" \
  --window-size=1280,1240 --screenshot="$root/docs/tutorial-page.png" "file://$page" >/dev/null 2>&1
echo "Wrote docs/tutorial-page.png from $page"
