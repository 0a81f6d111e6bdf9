#!/usr/bin/env bash
# Starts orvindale in a real window under Xvfb, opens the File menu with a
# click, checks the pull-down appeared on the real screen, then quits
# through the Quit question.
set -euo pipefail
prog=$1
data=$2
work=$(mktemp -d)
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $1"
  [ -f "${2:-}" ] && cat "$2"
  exit 1
}

# The server picks a display number nobody holds (a lock file left by a
# killed run, a socket of another run's server) and writes it once it takes
# connections. The first start on a machine can take long.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 300); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || fail "Xvfb ended" "$work/xvfb.log"
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display within 30 s" "$work/xvfb.log"
export DISPLAY=:$(head -n1 "$work/display")
xdpyinfo >/dev/null 2>&1 || fail "no answer from the X server on $DISPLAY" "$work/xvfb.log"

cp "$data/orviset.dat" "$work/"
cd "$work"
unset ORVINDALE_VIDEO ORVINDALE_SCRIPT
# With a display, SDL loads D-Bus and the X libraries, which keep blocks to
# the end that the sanitizer cannot trace to them; the unit tests cover
# our own leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
ORVINDALE_SCALE=1 SDL_AUDIODRIVER=dummy "$prog" >"$work/out.log" 2>&1 &
app=$!

# Until the window is mapped. A search can end in an X error when a window
# goes away under it while the program starts: search again.
wid=
until=$((SECONDS + 60))
while [ -z "$wid" ] && [ $SECONDS -lt $until ]; do
  kill -0 "$app" 2>/dev/null || fail "the program ended before its window showed" "$work/out.log"
  wid=$(timeout 10 xdotool search --sync --onlyvisible --pid "$app" 2>/dev/null | head -1) || true
done
[ -n "$wid" ] || fail "no window within 60 s" "$work/out.log"
grab() { import -window "$wid" "$1"; }
# Pixels that differ between two pictures, inside GEOMETRY (WxH+X+Y).
differ() {  # a, b, geometry
  local n
  n=$(compare -metric AE -crop "$3" "$1" "$2" null: 2>&1 || true)
  printf '%.0f' "${n%% *}"
}
# Grabs until two pictures in a row are the same.
settle() {  # file
  grab "$1"
  for _ in $(seq 100); do
    sleep 0.15
    grab settle.png
    [ "$(differ "$1" settle.png 640x480+0+0)" -eq 0 ] && return 0
    mv settle.png "$1"
  done
  fail "the screen does not settle"
}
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
  fail "$1 (waited 30 s)" "$work/out.log"
}

# Past the title picture: a key ends it once the program waits for one, so
# keep pressing until the empty work area (white) shows.
white=
until=$((SECONDS + 60))
while [ -z "$white" ] && [ $SECONDS -lt $until ]; do
  xdotool key --window "$wid" space
  sleep 0.3
  grab before.png
  [ "$(convert before.png -format '%[hex:p{320,300}]' info:)" = "FFFFFF" ] && white=1
done
[ -n "$white" ] || fail "the title picture did not give way to the work area" "$work/out.log"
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
xdotool key --window "$wid" Escape
await "the pull-down did not close" closed.png before.png 160x90+0+30 -1
settle closed.png
xdotool key --window "$wid" alt+q
await "no Quit question" question.png closed.png 640x480+0+0 1000
xdotool key --window "$wid" Return
for _ in $(seq 300); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "did not quit" "$work/out.log"
status=0
wait "$app" || status=$?
app=
echo "exit status $status"
[ "$status" -eq 0 ] || fail "exit status $status" "$work/out.log"
