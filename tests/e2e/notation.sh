#!/usr/bin/env bash
# The notation view in the real program, in a real X window (Xvfb), keys
# only: a real tune arranged for piano (the melody in the right hand, the
# chords and the bass in the left) opens in the notation view; Misc >
# Guess rest fills its measures; the page must match the reference picture
# (beams, shared stems, rests); Save As writes exactly the guessed rests,
# the saved song opens to the same page, "Delete guessed rests" removes
# them and Undo brings them back.
#
#   notation.sh ORVINDALE DATA-DIR REFERENCE-PNG
#
# With E2E_SHOT_DIR set, the guessed page is left there as notation.png
# (the README's picture), and on failure every picture too. With
# E2E_UPDATE_REF=1 the page becomes the new reference (look at it first).
set -euo pipefail
prog=$(realpath "$1")
data=$(realpath "$2")
reference=$(realpath "$3")
here=$(dirname "$(realpath "$0")")
source "$here/window.sh"
cd "$work"

# ---- the song: "Cuckoo's Nest" from abcmidi's examples, its melody and
# its chord track (bass notes and chords) merged into one track ----
abc2midi /usr/share/doc/abcmidi/examples/demo.abc 12 -o tune.mid >/dev/null ||
  fail "abc2midi could not render the tune"
midicsv tune.mid >tune.csv
awk -F', ' '
  $1 == 0 && $3 == "Header" { print "0, 0, Header, 1, 2, " $6; next }
  $1 == 1 || $1 == 0 { print; next }
  $1 == 2 && $3 == "Start_track" { print; next }
  ($1 == 2 || $1 == 3) && $3 ~ /^Note_o/ { sub(/^[23]/, "2"); print $2 "\t" NR "\t" $0 > "notes.tmp"; next }
  $1 == 2 && $3 == "End_track" { end = $0 }
  END { close("notes.tmp"); system("sort -n -k1,1 -k2,2 notes.tmp | cut -f3-"); print end }
' tune.csv | awk -F', ' '$3 != "End_of_file"' >piano.csv
echo "0, 0, End_of_file" >>piano.csv
csvmidi piano.csv tune.mid || fail "csvmidi could not write the arrangement"
cp "$data/orviset.dat" .

# Parts of the screen, in pixels: the staff with its notes (the pointer row
# above it and the tool bar below it left out); the middle, where dialogs
# open.
staff=640x270+0+90
middle=300x120+170+180

start_x
start_program tune.mid
past_title
park
settle sheet.png
key F9
wait_for 20 "the notation view" changed sheet.png "$staff" 3000
park
settle plain.png

# Misc > Guess rest, "Guess/Re-guess rest" preselected.
guess() {
  key alt+m g
  wait_for 20 "the Guess Rests dialog" changed "$1" "$middle" 2000
  key "${@:2}" Return
  wait_for 20 "the dialog to close" same "$1" 300x40+170+60
}
guess plain.png
wait_for 20 "the guessed rests" changed plain.png "$staff" 50
settle guessed.png
convert guessed.png -crop "$staff" +repage page.png
if [ "${E2E_UPDATE_REF:-}" = 1 ]; then
  cp page.png "$reference"
  echo "reference written to $reference"
fi
[ "$(differ "$reference" page.png 640x270+0+0)" -eq 0 ] ||
  fail "the page differs from the reference picture $(basename "$reference")"
ok "the guessed page shows beams, shared stems and rests as in the reference"
if [ -n "${E2E_SHOT_DIR:-}" ]; then
  mkdir -p "$E2E_SHOT_DIR"
  cp guessed.png "$E2E_SHOT_DIR/notation.png"
fi

save_as() {  # name
  park
  settle presave.png
  key alt+f
  wait_for 20 "the File menu" changed presave.png 200x150+0+10 1000
  key Down Down Down Return
  wait_for 20 "the Save As dialog" changed presave.png "$middle" 2000
  for ((i = 0; i < ${#1}; i++)); do key "${1:i:1}"; done
  key Return
  wait_for 20 "$1.kmf" test -s "$1.kmf"
  wait_for 20 "the dialog to close" same presave.png "$staff"
}
rests_of() { python3 "$here/kmf_rests.py" "$1" "$2" 1; }

save_as guess
rests_of expect guess.kmf >expected.txt
rests_of saved guess.kmf >saved.txt
[ -s expected.txt ] || fail "the tune should need rests"
diff expected.txt saved.txt >/dev/null || {
  diff expected.txt saved.txt | head -20
  fail "guess.kmf does not hold exactly the rests a guess must give"
}
ok "guess.kmf holds exactly the $(wc -l <saved.txt) guessed rests"

# A new song, then guess.kmf opened again: the same page.
key alt+n
wait_for 20 "the empty song" changed guessed.png "$staff" 50
key alt+o
wait_for 20 "the file selector" changed guessed.png "$middle" 2000
key g Return
key F9
wait_for 20 "the same page from guess.kmf" same guessed.png "$staff"
ok "guess.kmf opens to the same page"

# "Delete guessed rests" is the dialog's second choice.
guess guessed.png Tab space
wait_for 20 "the rests to go" same plain.png "$staff"
save_as deleted
[ -z "$(rests_of saved deleted.kmf)" ] || fail "deleted.kmf still holds guessed rests"
ok "Delete guessed rests removes them: the page is as before the guess"

key alt+z
wait_for 20 "Undo to bring the rests back" same guessed.png "$staff"
save_as undone
rests_of saved undone.kmf >undone.txt
diff saved.txt undone.txt >/dev/null || fail "Undo did not bring back the same rests"
ok "Undo brings the guessed rests back"

quit_program
ok "Alt-Q and OK end the program"
