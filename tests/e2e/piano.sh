#!/usr/bin/env bash
# The piano roll in the real program on a real file: F8 shows the song's
# notes; a quarter note is inserted with a click and the song saved; Alt-Z
# takes it out again; the delete tool removes a note and the song is saved
# once more. The saved .kmf files, turned into .mid by --convert and read
# by midicsv, must show exactly those edits. Driven headless by a script.
#
#   piano.sh ORVINDALE DATA-DIR
set -euo pipefail
prog=$(realpath "$1")
data=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() {
  echo "FAIL: $*"
  cat out.log 2>/dev/null || true
  exit 1
}

cat >song.csv <<'CSV'
0, 0, Header, 1, 2, 120
1, 0, Start_track
1, 0, Tempo, 500000
1, 0, End_track
2, 0, Start_track
2, 0, Note_on_c, 0, 60, 100
2, 100, Note_off_c, 0, 60, 0
2, 120, Note_on_c, 0, 64, 90
2, 220, Note_off_c, 0, 64, 0
2, 240, Note_on_c, 0, 67, 80
2, 340, Note_off_c, 0, 67, 0
2, 360, End_track
0, 0, End_of_file
CSV
csvmidi song.csv song.mid
cp "$data/orviset.dat" .

# Zoom 1 in 4/4: a beat is 144 units from x 75, a pitch row 25 units from
# y 226 with note 60 at the bottom. The tool icons are 46 units wide from
# x 700 in the tool bar (y 858..920): icon 1 is the delete tool.
cat >script.txt <<'EOF'
wait 300
key Space
wait 300
key F8
key 3
click 220 531
key Alt-F
key a
type ins
key Enter
wait 200
key Alt-Z
click 769 870
click 300 338
key Alt-F
key a
type del
key Enter
wait 200
quit
EOF
ORVINDALE_VIDEO=headless ORVINDALE_SCRIPT=script.txt ORVINDALE_MIDI=none SDL_AUDIODRIVER=dummy \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" timeout 120 "$prog" song.mid \
  >out.log 2>&1 || fail "the program ended with status $?"

# The notes of a saved song as TICK:KEY:VELOCITY, note-ons only, in order.
notes() {
  [ -f "$1.kmf" ] || fail "$1.kmf was not saved"
  "$prog" --convert "$1.kmf" "$1.mid" || fail "$1.kmf does not convert"
  midicsv "$1.mid" | awk -F', ' '$3 == "Note_on_c" && $6 > 0 { print $2 ":" $5 ":" $6 }' |
    sort -t: -k1,1n -k2,2n | paste -sd' '
}
check() {  # file expected
  local got
  got=$(notes "$1")
  [ "$got" = "$2" ] || fail "$1: notes \"$got\", expected \"$2\""
  echo "ok   $1: $got"
}
check ins "0:60:100 120:64:90 120:72:64 240:67:80"
check del "0:60:100 240:67:80"
