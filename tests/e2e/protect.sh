#!/usr/bin/env bash
# Keeping the user's work, in the real program driven headless by a script:
# Quit asks Save / Don't save / Cancel only after an edit, and not once the
# song is saved; a copy of the changed song written every second
# (ORVINDALE_AUTOSAVE=1) survives SIGKILL and is offered when the song is
# opened again.
#
#   protect.sh ORVINDALE DATA-DIR
set -euo pipefail
prog=$(realpath "$1")
data=$(realpath "$2")
work=$(mktemp -d)
app=
trap '[ -n "$app" ] && kill -9 "$app" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
fail() {
  echo "FAIL: $*"
  cat out.log 2>/dev/null || true
  exit 1
}
ok() { echo "ok   $*"; }
export ORVINDALE_VIDEO=headless ORVINDALE_MIDI=none SDL_AUDIODRIVER=dummy XDG_STATE_HOME="$work/state"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

cat >song.csv <<'CSV'
0, 0, Header, 1, 2, 480
1, 0, Start_track
1, 0, Tempo, 500000
1, 0, End_track
2, 0, Start_track
2, 0, Note_on_c, 0, 60, 100
2, 400, Note_off_c, 0, 60, 0
2, 480, Note_on_c, 0, 64, 90
2, 880, Note_off_c, 0, 64, 0
2, 960, End_track
0, 0, End_of_file
CSV
csvmidi song.csv song.mid
cp "$data/orviset.dat" .
notes() { midicsv "$1" | awk -F', ' '$3 == "Note_on_c" && $6 > 0' | wc -l; }

# ---- the Quit question ----
# Alt-A marks everything, Alt-X cuts it (Enter takes the cut dialog). The
# first Save over the .mid read from disk says what it writes; Enter
# writes the .mid.
cat >script.txt <<'EOF'
wait 300
key Space
wait 300
key Alt-Q
shot plain.png
key Esc
key Alt-A
key Alt-X
key Enter
wait 100
key Alt-Q
shot changed.png
key Esc
key Alt-S
shot smf.png
key Enter
wait 300
key Alt-Q
shot saved.png
key Enter
wait 3000
shot still-running.png
quit
EOF
status=0
ORVINDALE_SCRIPT=script.txt timeout 60 "$prog" song.mid >out.log 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
[ -f saved.png ] || fail "the script did not reach the Quit after the save"
[ ! -f still-running.png ] || fail "Quit after the save did not end the program"
# The box's middle: the same question before the edit and after the save,
# another one after the edit.
box() { convert "$1" -crop 240x110+200+185 +repage "$2"; }
box plain.png plain-box.png
box changed.png changed-box.png
box saved.png saved-box.png
box smf.png smf-box.png
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }
same plain-box.png saved-box.png || fail "Quit after a save does not ask the plain question"
! same plain-box.png changed-box.png || fail "Quit after an edit asks the plain question"
! same changed-box.png smf-box.png || fail "Save over the read .mid did not say what it writes"
ok "Quit asks about saving only after an edit"
[ "$(notes song.mid)" -eq 0 ] || fail "Save did not write the cut song"
midicsv song.mid | grep -q '^0, 0, Header, 1, [0-9]*, 120$' || fail "song.mid is not the program's own"
ok "the first Save over the read .mid says so, then writes it"

# Enter on the question saves (through the same warning) and quits.
csvmidi song.csv song.mid
cat >script.txt <<'EOF'
wait 300
key Space
wait 300
key Alt-A
key Alt-X
key Enter
wait 100
key Alt-Q
key Enter
key Enter
wait 3000
shot still-running.png
quit
EOF
status=0
ORVINDALE_SCRIPT=script.txt timeout 60 "$prog" song.mid >out.log 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
[ ! -f still-running.png ] || fail "Save on the Quit question did not end the program"
[ "$(notes song.mid)" -eq 0 ] || fail "Save on the Quit question did not write the song"
ok "Save on the Quit question writes the song and quits"

# ---- a copy survives SIGKILL ----
csvmidi song.csv song.mid
cp song.mid before.mid
cat >script.txt <<'EOF'
wait 300
key Space
wait 300
key Alt-A
key Alt-X
key Enter
wait 60000
EOF
ORVINDALE_SCRIPT=script.txt ORVINDALE_AUTOSAVE=1 "$prog" song.mid >out.log 2>&1 &
app=$!
for _ in $(seq 100); do [ -s .song.kmf~ ] && break; sleep 0.1; done
[ -s .song.kmf~ ] || fail "no copy .song.kmf~ beside the changed song"
sleep 0.3
kill -9 "$app"
wait "$app" 2>/dev/null || true
app=
cmp -s song.mid before.mid || fail "the copy was written over the song"
ok "the changed song is copied to .song.kmf~"

# Opened again: the copy is offered (Enter takes it), and Save As keeps it.
# (Space first takes the title picture away.)
cat >script.txt <<'EOF'
wait 300
key Space
wait 300
key Enter
wait 300
key Alt-F
key a
type back
key Enter
wait 300
key Alt-Q
key Enter
wait 3000
quit
EOF
ORVINDALE_SCRIPT=script.txt timeout 60 "$prog" song.mid >out.log 2>&1 || fail "status $?"
[ -f back.kmf ] || fail "Save As after the recovery wrote nothing"
"$prog" --convert back.kmf back.mid || fail "back.kmf does not convert"
[ "$(notes back.mid)" -eq 0 ] || fail "the recovered song is not the edited one"
[ "$(notes song.mid)" -eq 2 ] || fail "song.mid changed"
[ ! -e .song.kmf~ ] || fail "the copy is still there after the save"
ok "the copy is offered at the next start, and goes once saved"
