#!/usr/bin/env bash
# A song's whole path through the real program in a real X window (Xvfb),
# driven by xdotool keys: open a Standard MIDI File with Alt-O, play it,
# play it with a track muted and with a track soloed, stop and rewind, record
# a take from MIDI input, save it as .kmf and as .mid, and open the .kmf
# again. MIDI goes to the capture endpoint; its input is a FIFO.
#
#   song_path.sh ORVINDALE DATA-DIR
#
# With E2E_SHOT_DIR set, the track sheet of the song is left there as
# track-sheet.png (the README's picture), and on failure the screen
# pictures and the capture are left there too.
set -euo pipefail
prog=$(realpath "$1")
data=$(realpath "$2")
source "$(dirname "$(realpath "$0")")/window.sh"
e2e_cleanup() { exec 5>&- 2>/dev/null; }
e2e_show=cap.txt

# ---- the song: two named tracks, a tempo of 240, two measures ----
cd "$work"
cat >demo.csv <<'CSV'
0, 0, Header, 1, 3, 120
1, 0, Start_track
1, 0, Title_t, "Song Path"
1, 0, Tempo, 250000
1, 0, Time_signature, 4, 2, 24, 8
1, 0, End_track
2, 0, Start_track
2, 0, Title_t, "Lead"
2, 0, Program_c, 0, 40
2, 0, Note_on_c, 0, 60, 100
2, 110, Note_off_c, 0, 60, 0
2, 120, Note_on_c, 0, 64, 100
2, 230, Note_off_c, 0, 64, 0
2, 240, Note_on_c, 0, 67, 100
2, 350, Note_off_c, 0, 67, 0
2, 360, Note_on_c, 0, 72, 100
2, 470, Note_off_c, 0, 72, 0
2, 480, Note_on_c, 0, 67, 100
2, 590, Note_off_c, 0, 67, 0
2, 600, Note_on_c, 0, 64, 100
2, 710, Note_off_c, 0, 64, 0
2, 720, Note_on_c, 0, 62, 100
2, 830, Note_off_c, 0, 62, 0
2, 840, Note_on_c, 0, 60, 100
2, 950, Note_off_c, 0, 60, 0
2, 960, End_track
3, 0, Start_track
3, 0, Title_t, "Bass"
3, 0, Program_c, 1, 33
3, 0, Note_on_c, 1, 36, 90
3, 230, Note_off_c, 1, 36, 0
3, 240, Note_on_c, 1, 43, 90
3, 470, Note_off_c, 1, 43, 0
3, 480, Note_on_c, 1, 41, 90
3, 710, Note_off_c, 1, 41, 0
3, 720, Note_on_c, 1, 36, 90
3, 950, Note_off_c, 1, 36, 0
3, 960, End_track
0, 0, End_of_file
CSV
csvmidi demo.csv demo.mid
cp "$data/orviset.dat" .
mkfifo in.fifo
: >cap.txt

# What each play must send, in order: program changes as pcCHANNEL:PROGRAM,
# note-ons as onCHANNEL:NOTE. Bass's row gets patch 3 (program 2) below,
# sent before its own program change.
lead="on0:60 on0:64 on0:67 on0:72 on0:67 on0:64 on0:62 on0:60"
full="pc1:2 pc0:40 on0:60 pc1:33 on1:36 on0:64 on0:67 on1:43 on0:72 on0:67 on1:41 on0:64 on0:62 on1:36 on0:60"
lead_muted="pc1:2 pc1:33 on1:36 on1:43 on1:41 on1:36"
lead_soloed="pc0:40 $lead"

# The messages of the capture from line FROM + 1 on, as the tokens above,
# leaving out channel 10 (the metronome). Fails when a note-on has no
# note-off after it.
tokens() {  # from [file]
  tail -n +$(($1 + 1)) "${2:-cap.txt}" | awk '
    function hex(s,  i, v) {
      v = 0
      for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
      return v
    }
    NF >= 3 {
      st = hex($2); hi = int(st / 16); ch = st % 16
      if (ch == 9 || hi < 8 || hi > 14) next
      if (hi == 12) { out = out " pc" ch ":" hex($3); next }
      if (NF < 4 || (hi != 8 && hi != 9)) next
      k = ch ":" hex($3)
      if (hi == 9 && hex($4) > 0) { out = out " on" k; open[k]++ }
      else if (open[k] > 0) open[k]--
    }
    END {
      for (k in open) if (open[k] > 0) { print "note " k " has no note-off" > "/dev/stderr"; bad = 1 }
      sub(/^ /, "", out); print out
      exit bad
    }'
}
lines() { wc -l <cap.txt; }
# Not "tail | grep -q": grep's early exit can fail the pipe under pipefail.
has_after() {  # from, pattern: a line after FROM matches
  awk -v from="$1" -v pat="$2" 'NR > from && $0 ~ pat { found = 1; exit } END { exit !found }' cap.txt
}
# The transport has stopped: the pedals were cleared on every channel, and
# nothing more has come for a moment.
wait_stopped() {  # from
  wait_for 20 "the transport to stop" has_after "$1" ' bf 40 00$'
  local n
  n=$(lines)
  for _ in $(seq 50); do
    sleep 0.2
    [ "$(lines)" -eq "$n" ] && return 0
    n=$(lines)
  done
}
expect_tokens() {  # what, from, expected
  local got
  got=$(tokens "$2") || fail "$1: a note-on without its note-off"
  [ "$got" = "$3" ] || fail "$1: sent '$got', want '$3'"
  ok "$1"
}

# ---- the X server and the program ----
start_x
# Held open for the whole run, so writing never waits for the program.
exec 5<>in.fifo
export ORVINDALE_MIDI="capture:cap.txt,in.fifo"
start_program

# Parts of the screen, in pixels: the track sheet's rows 1..12 without the
# current-track arrows and the scroll bar; rows 1 and 2; rows 3..12; row 1;
# row 3's event count; the middle of the screen, where dialogs open; the
# song's title in the status area.
rows=606x340+14+22
top_rows=606x50+14+44
lower_rows=606x262+14+98
row1=606x26+14+44
row3_events=50x26+570+97
middle=300x120+170+180
title=260x20+370+415

past_title
park
settle empty.png
ok "start-up shows the empty track sheet"

# ---- a: open the song ----
key alt+o
wait_for 20 "the file selector" changed empty.png "$middle" 2000
key d Return
# The screen is presented only while the program waits for input, so a
# still picture may be one from before the load: wait for the result.
song_shown() {
  grab now.png
  [ "$(differ empty.png now.png "$lower_rows")" -eq 0 ] &&
    [ "$(differ empty.png now.png "$top_rows")" -ge 300 ] &&
    [ "$(differ empty.png now.png "$title")" -ge 100 ]
}
wait_for 20 "rows 1 and 2 filled, rows 3..12 as before, the title shown" song_shown
settle loaded.png
ok "Alt-O opens the song: rows 1 and 2 filled, the others as before, the title shown"

# Bass's patch to 3 with the keypad's "+" (the main keyboard's "+" is a
# shifted key and steps by 10): while stopped each step goes out at once.
n=$(lines)
key Down Left KP_Add KP_Add KP_Add
wait_for 10 "the patch steps" has_after "$n" '^[0-9.]* c1 02$'
expect_tokens "the patch column sends each step at once" "$n" "pc1:0 pc1:1 pc1:2"
key Right Up  # back to Lead's name

# ---- b: play, mute, solo, stop and rewind ----
n=$(lines)
key space
wait_stopped "$n"
expect_tokens "Space plays the song: the row's patch, then the song's own events" "$n" "$full"
span=$(tail -n +$((n + 1)) cap.txt | awk '$2 ~ /^9[01]$/ && $4 != "00" { if (!f) f = $1; l = $1 } END { printf "%d", (l - f) * 1000 }')
[ "$span" -ge 1200 ] && [ "$span" -le 2600 ] || fail "first to last note took $span ms, want about 1750 at tempo 240"
ok "the notes span ${span} ms (1750 at tempo 240)"

n=$(lines)
key m
sleep 0.3
key space
wait_stopped "$n"
expect_tokens "M mutes Lead: none of its notes play" "$n" "$lead_muted"

n=$(lines)
key m s
sleep 0.3
key space
wait_stopped "$n"
expect_tokens "S solos Lead: only Lead plays" "$n" "$lead_soloed"
key s Left  # solo off; the cursor back on the name

# Stopped after the second note, the next play would go on from there:
# Home takes it back to the start.
n=$(lines)
key space
wait_for 20 "the second note" has_after "$n" '^[0-9.]* 90 40 64$'
key space
wait_stopped "$n"
got=$(tokens "$n") || fail "stopping: a note-on without its note-off"
case "$got" in
  "pc1:2 pc0:40 on0:60 pc1:33 on1:36 on0:64"*) ;;
  *) fail "the play before the stop sent '$got'" ;;
esac
case "$got" in *on0:62*) fail "Space did not stop the song: '$got'" ;; esac
key Home
sleep 0.3
n=$(lines)
key space
wait_stopped "$n"
expect_tokens "Space stops, Home rewinds: the next play is the whole song, unmuted and unsoloed" "$n" "$full"

# ---- c: record a take on track 3 ----
park
settle before_take.png
key Down Down
n=$(lines)
key r
# The song plays along from the start of the take.
wait_for 30 "the take to start" has_after "$n" '^[0-9.]* 90 3c 64$'
# A program change played with the first note (one write: the same tick),
# and a last note still held when the take stops.
printf '\xc2\x05\x92\x3d\x50' >&5
sleep 0.15
printf '\x82\x3d\x40\x92\x42\x60' >&5
sleep 0.15
printf '\x82\x42\x40\x92\x45\x50' >&5
# Recording goes on past the song's end; stop once the song has played.
song_notes() { tr ' ' '\n' | grep -E '^on[01]:' | tr '\n' ' ' | sed 's/ $//'; }
want=$(song_notes <<<"$full")
played_along() { [ "$(tokens "$n" 2>/dev/null | song_notes)" = "$want" ]; }
wait_for 30 "the song to play along with the take" played_along
sleep 0.3
key space
wait_stopped "$n"
printf '\x82\x45\x40' >&5  # released after the stop
wait_for 20 "the keep question" changed before_take.png "$middle" 2000
grab keep.png
key Return
wait_for 20 "the keep question to close" same before_take.png "$middle"
wait_for 20 "the take's event count" changed before_take.png "$row3_events" 10
settle take.png
got=$(tokens "$n") || fail "recording: a note-on without its note-off"
[ "$(song_notes <<<"$got")" = "$want" ] || fail "the song did not play along with the take: $got"
ok "R records while the song plays; the take is kept with OK"

# Its name: Enter on the name opens the editor.
key Return
wait_for 20 "the track name dialog" changed take.png "$middle" 2000
key T a k e Return
wait_for 20 "the dialog to close" same take.png "$middle"
wait_for 20 "the name" changed take.png 300x26+14+97 50
key Up Up
wait_for 20 "the cursor on Lead" changed take.png "$row1" 100
park
settle presave.png

# ---- d: save as .kmf and as .mid ----
key alt+f
wait_for 20 "the File menu" changed presave.png 200x150+0+10 1000
key Down Down Down Return
wait_for 20 "the Save As dialog" changed presave.png "$middle" 2000
key s o n g Return
wait_for 20 "song.kmf" test -s song.kmf
wait_for 20 "the dialog to close" same presave.png "$rows"
key alt+f
wait_for 20 "the File menu" changed presave.png 200x150+0+10 1000
key Down Down Down Return
wait_for 20 "the Save As dialog" changed presave.png "$middle" 2000
# The name is offered from the last save; Tab on to the .MID button.
key Tab Tab Tab space Return
wait_for 20 "song.mid" test -s song.mid
wait_for 20 "the dialog to close" same presave.png "$rows"
ok "Save As writes song.kmf and song.mid"

mkdir conv
"$prog" --convert song.kmf conv/x.mid || fail "--convert song.kmf failed"
midicsv song.mid >song.csv
midicsv conv/x.mid >x.csv
diff song.csv x.csv >/dev/null || {
  diff song.csv x.csv || true
  fail "song.kmf converted differs from song.mid"
}
ok "song.kmf and song.mid hold the same events"

# The take is the file's fourth track (the first is the conductor's).
take=$(awk -F', ' '$1 == 4' song.csv)
grep -q 'Title_t, "Take"' <<<"$take" || fail "the take's track has no name 'Take': $take"
got=$(echo "$take" | awk -F', ' '$3 == "Note_on_c" && $6 > 0 { printf "%s%s:%s", s, $4, $5; s = " " }')
[ "$got" = "2:61 2:66 2:69" ] || fail "the take holds '$got', want '2:61 2:66 2:69'"
offs=$(echo "$take" | awk -F', ' '($3 == "Note_on_c" && $6 == 0) || $3 == "Note_off_c"' | wc -l)
[ "$offs" -eq 3 ] || fail "the take's notes have $offs note-offs, want 3"
order=$(echo "$take" | awk -F', ' '$3 == "Program_c" && $5 == 5 { print "pc" } $3 == "Note_on_c" && $5 == 61 && $6 > 0 { print "note" }' | tr '\n' ' ')
[ "$order" = "pc note " ] || fail "the take holds the program change and the first note as '$order', want them as played"
held=$(echo "$take" | awk -F', ' '$5 == 69 { if ($3 == "Note_on_c" && $6 > 0) on = $2; else off = $2 } END { print off - on }')
[ "$held" -gt 120 ] || fail "the note held at the stop lasts $held ticks, want it to end at the stop"
grep -q '^3, 0, Program_c, 1, 2$' song.csv || fail "Bass's patch was not saved"
ok "the take and the row settings are in the saved file (the held note lasts $held ticks)"

# Opening song.kmf again, after Alt-N has emptied the sheet, gives the same
# sheet.
key alt+n
wait_for 20 "the empty sheet" same empty.png "$rows"
key alt+o
wait_for 20 "the file selector" changed presave.png "$middle" 2000
# Names sort song.kmf before song.mid: "s" finds it.
key s Return
wait_for 20 "the same sheet from song.kmf" same presave.png "$rows"
ok "song.kmf opens to the same sheet"
if [ -n "${E2E_SHOT_DIR:-}" ]; then
  mkdir -p "$E2E_SHOT_DIR"
  cp presave.png "$E2E_SHOT_DIR/track-sheet.png"
fi

# ---- Quit ----
quit_program
ok "Alt-Q and OK end the program"
