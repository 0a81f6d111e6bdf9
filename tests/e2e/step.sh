#!/usr/bin/env bash
# Step entry in the real program, in a real X window (Xvfb): the MIDI input
# is a FIFO standing for a keyboard. The notation view's step icon, then
# chords written to the FIFO with pauses between them, note values chosen
# with the number keys and a rest with Space; Save As. The saved .kmf, read
# back through --convert and midicsv, must hold exactly the notes played,
# the capture the notes sent on as MIDI thru, and the staff must show them
# in the first measure and nothing new in the second.
#
#   step.sh ORVINDALE DATA-DIR
#
# With E2E_SHOT_DIR set, the pictures are left there on failure.
set -euo pipefail
prog=$(realpath "$1")
data=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
source "$here/window.sh"
e2e_show=cap.txt
cd "$work"
cp "$data/orviset.dat" .
mkfifo in.fifo
: >cap.txt

# Parts of the screen, in pixels: the staff (the pointer row and the tool
# bar left out), its first and second measures, the middle where dialogs
# open. The step icon is the fourth of the tool bar.
staff=640x270+0+90
measure1=270x270+88+90
measure2=250x270+370+90
middle=300x120+170+180
step_icon=(388 30)

start_x
export ORVINDALE_MIDI="capture:cap.txt,in.fifo"
start_program
# Held open for the whole run, so writing never waits for the program.
exec 5<>in.fifo
past_title
park
settle sheet.png
key F9
wait_for 20 "the notation view" changed sheet.png "$staff" 3000
park
settle plain.png

xdotool mousemove --window "$wid" "${step_icon[@]}" click 1
park
wait_for 20 "the step icon lit" changed plain.png 40x30+370+15 100

# Bytes to the keyboard FIFO, as hexadecimal pairs.
send() { printf "$(printf '\\x%s' "$@")" >&5; }
shown=plain.png
# A chord: the keys struck, a pause, the keys let go; then its notes show.
chord() {  # down-bytes... -- up-bytes...
  local down=() up=()
  while [ "$1" != -- ]; do down+=("$1"); shift; done
  shift
  up=("$@")
  send "${down[@]}"
  sleep 0.3
  send "${up[@]}"
  wait_for 20 "the chord on the staff" changed "$shown" "$staff" 30
  park
  settle "step$((++steps)).png"
  shown=step$steps.png
}
steps=0

# A note value chosen with its key; it must be taken before the next chord.
value() {
  key "$1"
  sleep 0.5
}
value 3  # quarters
# C E G on channel 1, released one by one.
chord 90 3c 50 90 40 60 90 43 70 -- 80 3c 00 80 40 00 80 43 00
value space  # a quarter's rest
# F and A on channel 3 by running status, with MIDI clock between the bytes
# and the releases as note-ons of velocity 0.
chord 92 41 50 f8 45 50 -- 45 00 f8 41 00
value 4  # eighths
value 6  # dotted
chord 90 4a 40 -- 80 4a 40
value 6  # the dot off
chord 90 47 40 -- 90 47 00
ok "four chords and a rest entered"

[ "$(differ plain.png "$shown" "$measure1")" -ge 300 ] || fail "the first measure shows no notes"
[ "$(differ plain.png "$shown" "$measure2")" -eq 0 ] || fail "the second measure changed"
ok "the notes stand in the first measure, the second is as it was"

# The notes sent on as MIDI thru: every note message, in order.
thru=$(awk 'NF == 4 && $2 ~ /^[89]/ { printf "%s%s %s %s", sep, $2, $3, $4; sep = ", " }' cap.txt)
want="90 3c 50, 90 40 60, 90 43 70, 80 3c 00, 80 40 00, 80 43 00, 92 41 50, 92 45 50, 92 45 00, 92 41 00, 90 4a 40, 80 4a 40, 90 47 40, 90 47 00"
[ "$thru" = "$want" ] || fail "MIDI thru sent '$thru', want '$want'"
ok "the note messages went on as MIDI thru"

settle presave.png
key alt+f
wait_for 20 "the File menu" changed presave.png 200x150+0+10 1000
key Down Down Down Return
wait_for 20 "the Save As dialog" changed presave.png "$middle" 2000
key s t e p Return
wait_for 20 "step.kmf" test -s step.kmf

# The notes of the saved song as TICK:CHANNEL:KEY:VELOCITY:LENGTH, sorted.
"$prog" --convert step.kmf step.mid || fail "step.kmf does not convert"
got=$(midicsv step.mid | awk -F', ' '
  $3 == "Note_on_c" && $6 > 0 { start[$4 ":" $5] = $2; vel[$4 ":" $5] = $6; next }
  ($3 == "Note_off_c" || $3 == "Note_on_c") && ($4 ":" $5) in start {
    k = $4 ":" $5; print start[k] ":" k ":" vel[k] ":" $2 - start[k]; delete start[k]
  }' | sort -t: -k1,1n -k3,3n | paste -sd' ')
want="0:0:60:64:119 0:0:64:64:119 0:0:67:64:119 240:2:65:64:119 240:2:69:64:119 360:0:74:64:89 420:0:71:64:59"
[ "$got" = "$want" ] || fail "step.kmf holds \"$got\", want \"$want\""
ok "step.kmf holds exactly the notes played: $got"

quit_program
ok "Alt-Q and OK end the program"
