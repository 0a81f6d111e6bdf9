#!/usr/bin/env bash
# The setup program, headless and scripted: the setup-file failures, an
# interface changed and saved, the File menu, Quit without saving, and the
# metronome test's clicks caught in a capture file.
set -uo pipefail
prog=$1
data=$2
sequencer=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export ORVINDALE_VIDEO=headless SDL_AUDIODRIVER=dummy ORVINDALE_MIDI=none
fail=0
ok() { echo "ok   $1"; }
bad() { echo "FAIL $1"; shift; [ $# -gt 0 ] && printf '%s\n' "$@"; fail=1; }
line() { sed -n "${1}p" orviset.dat | tr -d '\r'; }

# The settings folder is the test's own; a copy of the program outside the
# build tree has no default to fall back on.
export XDG_CONFIG_HOME=$work/config
mkdir bin && cp "$prog" bin/
out=$(timeout 20 bin/orviset </dev/null 2>&1); st=$?
want=$'File not found - orviset.dat\nCheck that this file is in Orvindale directory'
[ "$out" = "$want" ] && [ $st -eq 0 ] && ok "no setup file" || bad "no setup file: $st" "$out"

head -n 14 "$data/orviset.dat" > orviset.dat
out=$(timeout 20 "$prog" </dev/null 2>&1); st=$?
[ "$out" = "Error reading orviset.dat" ] && [ $st -eq 0 ] && ok "setup file of 14 lines" \
  || bad "setup file of 14 lines: $st" "$out"
ln -sf /dev/zero orviset.dat
out=$(timeout 20 "$prog" </dev/null 2>&1); st=$?
[ "$out" = "Error reading orviset.dat" ] && [ $st -eq 0 ] && ok "setup file that never ends" \
  || bad "setup file that never ends: $st" "$out"
rm -f orviset.dat

# Interface "+" twice (MPU-401, Media Vision, Sound Blaster Pro), the
# interrupt up once with the "+" key, the channel typed, then Alt-S.
cp "$data/orviset.dat" .
cat > script.txt <<'SCRIPT'
click 565 819
click 565 819
key Down
key +
key Up
key Up
key Enter
type 4
key Enter
key Alt-S
shot saved.png
key Alt-Q
key Enter
SCRIPT
out=$(ORVINDALE_SCRIPT=script.txt timeout 30 "$prog" </dev/null 2>&1); st=$?
[ $st -eq 0 ] || bad "edit and save: status $st" "$out"
if [ "$(line 2)" = "Sound Blaster Pro" ] && [ "$(line 3)" = "3" ] && [ "$(line 14)" = "4" ] &&
   [ "$(line 1)" = "OrviOrvi Setup File Version 1.50" ] && [ "$(wc -l < orviset.dat)" -eq 30 ] &&
   [ "$(grep -c $'\r$' orviset.dat)" -eq 30 ] && [ -s saved.png ]; then
  ok "interface, interrupt and channel saved"
else
  bad "saved file:" "$(cat -A orviset.dat)"
fi
# Everything but lines 2, 3 and 14 as it was, names perhaps spelt as the
# screen's lists spell them ("HP LASERJET" as "HP LaserJet").
upper() { sed '2d;3d;14d' "$1" | tr -d '\r' | tr '[:lower:]' '[:upper:]'; }
diff <(upper "$data/orviset.dat") <(upper orviset.dat) >/dev/null \
  && ok "other lines kept" || bad "other lines changed"

# The sequencer starts on the saved file (Sound Blaster PRO, its MIDI
# nowhere) without asking about the interface.
if [ -n "$sequencer" ]; then
  printf 'key Space\nshot seq.png\nquit\n' > script.txt
  out=$(ORVINDALE_SCRIPT=script.txt timeout 30 "$sequencer" </dev/null 2>&1); st=$?
  [ $st -eq 0 ] && [ -s seq.png ] && [ -z "$out" ] && ok "sequencer starts on the saved file" \
    || bad "sequencer on the saved file: $st" "$out"
fi

# The colour set through the File menu's Save; then Quit answered No keeps
# the program, and Yes leaves without writing what changed after saving.
cp "$data/orviset.dat" .
cat > script.txt <<'SCRIPT'
click 565 399
key Alt-F
key s
click 565 819
key Alt-Q
key Esc
shot still.png
key Alt-Q
key Enter
SCRIPT
out=$(ORVINDALE_SCRIPT=script.txt timeout 30 "$prog" </dev/null 2>&1); st=$?
if [ $st -eq 0 ] && [ "$(line 9)" = "Color 2" ] && [ "$(line 2)" = "MPU-401" ] && [ -s still.png ] &&
   [ "$(line 16)" = "21 21 42" ]; then
  ok "menu Save, then Quit without saving"
else
  bad "menu save / quit: status $st" "$out" "$(cat -A orviset.dat)"
fi

# The metronome test: PLAY, a second of clicks, STOP.
cp "$data/orviset.dat" .
printf 'click 1080 80\nwait 1000\nclick 860 80\nwait 100\nquit\n' > script.txt
out=$(ORVINDALE_MIDI=capture:midi.txt ORVINDALE_SCRIPT=script.txt timeout 30 "$prog" </dev/null 2>&1); st=$?
clicks=$(cut -d' ' -f2- midi.txt 2>/dev/null | tr '\n' '|')
case "$clicks" in
  "99 24 64|99 24 00|99 38 5a|99 38 00|99 38 5a|99 38 00|"*) ok "metronome clicks sent" ;;
  *) bad "metronome clicks: status $st" "$clicks" "$out" ;;
esac
cmp -s orviset.dat "$data/orviset.dat" && ok "test leaves the file alone" || bad "file changed by the test"

exit $fail
