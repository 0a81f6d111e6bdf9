#!/usr/bin/env bash
# Editing and Undo in the real program on real files: a .mid given on the
# command line is transposed through the Transpose dialog and saved, the
# transposition undone with Alt-Z and the song saved again; then everything
# is cut with Alt-X, saved, the cut undone and saved once more. The saved
# .kmf files, turned into .mid by --convert and read by midicsv, must show
# exactly the edits and their undoing. Driven headless by an input script.
#
#   undo.sh ORVINDALE DATA-DIR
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
2, 0, Title_t, "Tune"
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

# The Transpose dialog (600 x 400, centred): its Amount field, which a
# double click opens for typing, lies at this logical point.
cat >script.txt <<'EOF'
wait 300
key Space
wait 300
key Alt-A
key Alt-E
key T
dclick 592 592
type 12
key Enter
key Alt-F
key a
type up
key Enter
wait 200
key Alt-Z
wait 100
key Alt-F
key a
type back
key Enter
wait 200
key Alt-A
key Alt-X
key Enter
wait 100
key Alt-F
key a
type cut
key Enter
wait 200
key Alt-Z
wait 100
key Alt-F
key a
type uncut
key Enter
wait 200
quit
EOF
ORVINDALE_VIDEO=headless ORVINDALE_SCRIPT=script.txt ORVINDALE_MIDI=none SDL_AUDIODRIVER=dummy \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" timeout 120 "$prog" song.mid \
  >out.log 2>&1 || fail "the program ended with status $?"

# The notes of a saved song as KEY:VELOCITY, note-ons only.
notes() {
  [ -f "$1.kmf" ] || fail "$1.kmf was not saved"
  "$prog" --convert "$1.kmf" "$1.mid" || fail "$1.kmf does not convert"
  midicsv "$1.mid" | awk -F', ' '$3 == "Note_on_c" && $6 > 0 { printf "%s%s:%s", s, $5, $6; s = " " }'
}
check() {  # file expected
  local got
  got=$(notes "$1")
  [ "$got" = "$2" ] || fail "$1: notes \"$got\", expected \"$2\""
  echo "ok   $1: $got"
}
check up "72:100 76:90 79:80"
check back "60:100 64:90 67:80"
check cut ""
check uncut "60:100 64:90 67:80"
