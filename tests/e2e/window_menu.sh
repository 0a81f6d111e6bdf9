#!/usr/bin/env bash
# Starts orvindale in a real window under Xvfb, opens the File menu with a
# click, checks the pull-down appeared on the real screen, then quits
# through the Quit question.
set -euo pipefail
prog=$(realpath "$1")
data=$(realpath "$2")
source "$(dirname "$(realpath "$0")")/window.sh"

cp "$data/orviset.dat" "$work/"
cd "$work"
start_x
start_program

# Grabs into FILE until it differs from REFERENCE inside GEOMETRY by more
# than LEAST pixels (or, with LEAST -1, until it does not differ at all).
await() {  # what, file, reference, geometry, least
  local n until=$((SECONDS + 30))
  while [ $SECONDS -lt $until ]; do
    grab "$2"
    n=$(differ "$3" "$2" "$4")
    if [ "$5" -lt 0 ]; then [ "$n" -eq 0 ] && return 0; else [ "$n" -gt "$5" ] && return 0; fi
    sleep 0.2
  done
  fail "$1 (waited 30 s)"
}

past_title
settle before.png
# "File" is the first title of the menu bar.
xdotool mousemove --window "$wid" 20 8 click 1
await "the pull-down did not open" after.png before.png 160x120+0+22 2000
settle after.png

# The pull-down covers the area under the title: it must have changed there
# and nowhere far from it.
changed=$(differ before.png after.png 160x120+0+22)
far=$(differ before.png after.png 200x100+400+300)
echo "pixels changed under the menu: $changed, far away: $far"
[ "$changed" -gt 2000 ] || fail "the pull-down did not open"
[ "$far" -eq 0 ] || fail "the screen changed where it should not"
cp after.png "${E2E_SHOT_DIR:-/tmp}/orvindale-e2e-menu.png" 2>/dev/null || true

# Close the menu, then Alt-Q and confirm once the question shows. (The
# pointer now rests on the menu bar, above the part compared.)
key Escape
await "the pull-down did not close" closed.png before.png 160x90+0+30 -1
settle closed.png
quit_program
ok "Alt-Q and OK end the program"
