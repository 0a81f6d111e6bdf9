# Shared by the end-to-end scripts that drive the real program in a real X
# window (Xvfb) with xdotool. Source it first: it makes the scratch folder
# `work` and, on exit, stops the program and the X server and removes the
# folder (a script's own clean-up goes in a function e2e_cleanup).
#
#   fail MESSAGE...          says so, shows the program's output (out.log)
#                            and the last lines of each file named in
#                            e2e_show, and exits 1; with E2E_SHOT_DIR set
#                            the pictures and those files are left there
#   ok MESSAGE...            one passed check
#   start_x                  an Xvfb server on a free display; sets DISPLAY
#   start_program ARGS...    the program (ORVINDALE_SCALE=1) in a window;
#                            sets app and wid; its output goes to out.log
#   key KEYS...              keys to the window
#   grab FILE                the window as a picture
#   differ A B GEOMETRY      how many pixels differ inside WxH+X+Y
#   settle FILE              grabs until two pictures in a row are the same
#   changed REF GEOMETRY N   at least N pixels differ from REF there now
#   same REF GEOMETRY        no pixel differs from REF there now
#   wait_for SECONDS WHAT COMMAND...
#   quit_program             Alt-Q, OK, and a clean exit

work=$(mktemp -d)
e2e_show=""
cleanup() {
  if declare -F e2e_cleanup >/dev/null; then e2e_cleanup || true; fi
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- program output"
  cat "$work/out.log" 2>/dev/null || true
  local f
  for f in $e2e_show; do
    echo "--- last lines of $f"
    tail -n 20 "$work/$f" 2>/dev/null || true
  done
  if [ -n "${E2E_SHOT_DIR:-}" ]; then
    mkdir -p "$E2E_SHOT_DIR"
    cp "$work"/*.png "$E2E_SHOT_DIR/" 2>/dev/null || true
    for f in $e2e_show; do cp "$work/$f" "$E2E_SHOT_DIR/" 2>/dev/null || true; done
    echo "pictures left in $E2E_SHOT_DIR"
  fi
  exit 1
}
ok() { echo "ok   $*"; }

# Polls COMMAND every 0.1 s for up to SECONDS.
wait_for() {  # seconds, what, command...
  local limit=$(($1 * 10)) what=$2
  shift 2
  for ((i = 0; i < limit; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  fail "timed out waiting for $what"
}

# The server picks a display number nobody holds and writes it once it
# takes connections. The first start on a machine can take long.
start_x() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  exec 3>&-
  wait_for 30 "Xvfb" test -s "$work/display"
  export DISPLAY=:$(head -n1 "$work/display")
  wait_for 30 "the X display" xdpyinfo >/dev/null 2>&1
}

start_program() {
  unset ORVINDALE_VIDEO ORVINDALE_SCRIPT
  # With a display, SDL loads D-Bus and the X libraries, which keep blocks
  # to the end that the sanitizer cannot trace to them; the unit tests
  # cover our own leaks.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  ORVINDALE_SCALE=1 SDL_AUDIODRIVER=dummy "$prog" "$@" >"$work/out.log" 2>&1 &
  app=$!
  find_window
}

# Until the program's window is mapped. A search can end in an X error
# when a window goes away under it while the program starts (the video
# set-up may replace its first window): search again.
find_window() {
  wid=
  local until=$((SECONDS + 60))
  while [ -z "$wid" ] && [ $SECONDS -lt $until ]; do
    kill -0 "$app" 2>/dev/null || fail "the program ended before its window showed"
    wid=$(timeout 10 xdotool search --sync --onlyvisible --pid "$app" 2>/dev/null | tail -1) || true
  done
  [ -n "$wid" ] || fail "no window within 60 s"
}

# Both find the window again when the one found has gone. A key that ends
# the program takes its window away before the key's release is sent.
key() {
  xdotool key --window "$wid" "$@" 2>/dev/null && return 0
  for _ in $(seq 30); do
    kill -0 "$app" 2>/dev/null || return 0
    sleep 0.1
  done
  find_window
  xdotool key --window "$wid" "$@"
}
grab() {
  import -window "$wid" "$1" 2>/dev/null && return 0
  find_window
  import -window "$wid" "$1"
}
# A picture that cannot be read differs everywhere.
differ() {  # a, b, geometry
  local n
  n=$(compare -metric AE -crop "$3" "$1" "$2" null: 2>&1 || true)
  n=${n%% *}
  [[ $n =~ ^[0-9.e+]+$ ]] || n=999999999
  printf '%.0f' "$n"
}
# The pointer rests on the status panel, out of the pictures compared.
park() { xdotool mousemove --window "$wid" 630 470; }
settle() {  # file
  grab "$1"
  for _ in $(seq 40); do
    sleep 0.15
    grab settle.png
    [ "$(differ "$1" settle.png 640x480+0+0)" -eq 0 ] && return 0
    mv settle.png "$1"
  done
  fail "the screen does not settle"
}
changed() {  # reference, geometry, least pixels
  grab now.png
  [ "$(differ "$1" now.png "$2")" -ge "$3" ]
}
same() {  # reference, geometry
  park
  grab now.png
  [ "$(differ "$1" now.png "$2")" -eq 0 ]
}
white_at() {  # x, y
  grab now.png
  [ "$(convert now.png -format "%[hex:p{$1,$2}]" info:)" = "FFFFFF" ]
}

# Past the title picture: a key ends it once the program waits for one.
past_title() {
  for _ in $(seq 60); do
    key space
    sleep 0.3
    white_at 100 200 && return 0
  done
  fail "the title picture does not give way to the track sheet"
}

quit_program() {
  local status=0
  grab before_quit.png
  key alt+q
  wait_for 20 "the Quit question" changed before_quit.png 300x120+170+180 2000
  key Return
  for _ in $(seq 300); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "did not quit"
  wait "$app" || status=$?
  app=
  [ "$status" -eq 0 ] || fail "exit status $status"
  ! grep -qE 'runtime error|ERROR: AddressSanitizer|WARNING: ThreadSanitizer' "$work/out.log" ||
    fail "the sanitizer reported a fault"
}
