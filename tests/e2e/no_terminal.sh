#!/usr/bin/env bash
# Started as a desktop menu starts it, with standard input closed, over an
# interface that cannot be set up: the window asks the interface question.
# NO ends the program; YES goes on with no interface, to the track sheet
# and a clean Quit.
set -euo pipefail
real=$(realpath "$1")
data=$(realpath "$2")
source "$(dirname "$(realpath "$0")")/window.sh"

cd "$work"
# exec keeps the process the window belongs to.
printf '#!/bin/sh\nexec "%s" "$@" <&-\n' "$real" > closed-stdin
chmod +x closed-stdin
prog=$work/closed-stdin
sed '2s/.*/KEY MS-101\r/; 5s/.*/COM1\r/' "$data/orviset.dat" > orviset.dat
export ORVINDALE_COM1=/nonexistent/tty
start_x

# The title gives way by itself; the question then stands on the white
# screen, the track sheet not drawn yet.
ask() {
  start_program
  wait_for 30 "the question" white_at 5 470
  settle question.png
  grep -q "MIDI Interface Error" out.log || fail "no report on standard output"
  white_at 320 240 && fail "no box in the middle"
  return 0
}

ask
key Escape
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "NO did not end the program"
status=0
wait "$app" || status=$?
app=
[ "$status" -eq 0 ] || fail "NO: exit status $status"
ok "NO ends the program"

ask
key Return
# The status panel along the bottom, white under the question.
wait_for 30 "the track sheet" changed question.png 640x80+0+400 5000
quit_program
ok "YES goes on with no interface"
