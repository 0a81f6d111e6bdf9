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

for d in $(seq 90 120); do
  [ -e /tmp/.X11-unix/X$d ] || [ -e /tmp/.X$d-lock ] || { display=:$d; break; }
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

cp "$data/orviset.dat" "$work/"
cd "$work"
unset ORVINDALE_VIDEO ORVINDALE_SCRIPT
# With a display, SDL loads D-Bus and the X libraries, which keep blocks to
# the end that the sanitizer cannot trace to them; the unit tests cover
# our own leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
ORVINDALE_SCALE=1 SDL_AUDIODRIVER=dummy "$prog" >"$work/out.log" 2>&1 &
app=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app" | head -1)
[ -n "$wid" ] || { echo "no window"; cat "$work/out.log"; exit 1; }
grab() { import -window "$wid" "$1"; }
# Past the title picture: a key ends it once the program waits for one, so
# keep pressing until the empty work area (white) shows.
for _ in $(seq 40); do
  xdotool key --window "$wid" space
  sleep 0.3
  grab before.png
  [ "$(convert before.png -format '%[hex:p{320,300}]' info:)" = "FFFFFF" ] && break
done
sleep 0.3
grab before.png
# "File" is the first title of the menu bar.
xdotool mousemove --window "$wid" 20 8 click 1
sleep 0.5
grab after.png

# The pull-down covers the area under the title: it must have changed there
# and nowhere far from it.
changed=$(compare -metric AE -crop 160x120+0+22 before.png after.png null: 2>&1 || true)
far=$(compare -metric AE -crop 200x100+400+300 before.png after.png null: 2>&1 || true)
echo "pixels changed under the menu: $changed, far away: $far"
[ "${changed%% *}" -gt 2000 ] || { echo "the pull-down did not open"; exit 1; }
[ "${far%% *}" -eq 0 ] || { echo "the screen changed where it should not"; exit 1; }
cp after.png "${E2E_SHOT_DIR:-/tmp}/orvindale-e2e-menu.png" 2>/dev/null || true

# Close the menu, then Alt-Q and confirm.
xdotool key --window "$wid" Escape
sleep 0.3
xdotool key --window "$wid" alt+q
sleep 0.5
xdotool key --window "$wid" Return
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "did not quit"; cat "$work/out.log"; exit 1; fi
status=0
wait "$app" || status=$?
app=
echo "exit status $status"
[ "$status" -eq 0 ] || { cat "$work/out.log"; exit 1; }
