#!/usr/bin/env bash
# `orvindale --play`: the real program playing songs to the end and being
# stopped by signals, through a capture file, a pty as COM1 and the built-in
# synthesizer rendering to a WAV file; and its failures.
set -uo pipefail
prog=$(realpath "$1")
data=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export SDL_AUDIODRIVER=dummy
unset ORVINDALE_VIDEO  # --play must do without a window by itself
fail=0
ok() { echo "ok   $1"; }
bad() { echo "FAIL $1"; shift; [ $# -gt 0 ] && printf '%s\n' "$@"; fail=1; }

# A Standard MIDI File, format 0, 120 ticks a quarter, tempo 120: NOTES
# notes a beat apart cycling over channels 1..3, each lasting HOLD beats,
# the first after REST beats.
write_song() {  # file notes hold [rest]
  python3 - "$@" <<'PY'
import struct, sys
path, notes, hold = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rest = int(sys.argv[4]) * 120 if len(sys.argv) > 4 else 0
ev = [(0, b'\xff\x51\x03\x07\xa1\x20')]
for i in range(notes):
    ch, key = i % 3, 60 + i % 12
    ev.append((rest + i * 120, bytes([0x90 | ch, key, 100])))
    ev.append((rest + i * 120 + hold * 120 - 10, bytes([0x80 | ch, key, 0])))
ev.sort(key=lambda e: e[0])
def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)
body, now = b'', 0
for t, msg in ev:
    body += vlq(t - now) + msg
    now = t
body += b'\x00\xff\x2f\x00'
open(path, 'wb').write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, 120) +
                       b'MTrk' + struct.pack('>I', len(body)) + body)
PY
}

# Checks a capture: every note-on ended, all-notes-off and pedal-off on the
# 16 channels once the notes are done. Prints the number of notes and the
# seconds from the first note-on to the last.
check_capture() {  # file
  python3 - "$1" <<'PY'
import sys
held, ons, first, last, tail = {}, 0, None, None, []
for line in open(sys.argv[1]):
    t, *b = line.split()
    t, b = float(t), [int(x, 16) for x in b]
    kind = b[0] & 0xF0
    if kind in (0x80, 0x90) and len(b) == 3:
        k = (b[0] & 0x0F, b[1])
        if kind == 0x90 and b[2] > 0:
            ons += 1
            first = t if first is None else first
            last = t
            held[k] = held.get(k, 0) + 1
        else:
            held[k] = held.get(k, 0) - 1
            if held[k] < 0: sys.exit('note-off without note-on: %s' % line.strip())
    elif kind == 0xB0:
        tail.append((b[0] & 0x0F, b[1], b[2]))
stuck = [k for k, n in held.items() if n]
if stuck: sys.exit('notes left on: %s' % stuck)
for ch in range(16):
    for c in (0x7B, 0x40):
        if (ch, c, 0) not in tail: sys.exit('no controller %d off on channel %d' % (c, ch + 1))
print(ons, '%.3f' % ((last or 0) - (first or 0)))
PY
}

cp "$data/orviset.dat" .

# To the end: 5 notes a beat apart at 120 beats a minute, so the last one
# starts 2 seconds after the first.
write_song short.mid 5 1
out=$(ORVINDALE_MIDI=capture:short.txt timeout 20 "$prog" --play short.mid </dev/null 2>err.txt); st=$?
if [ $st -ne 0 ]; then
  bad "play to the end: status $st" "$(cat err.txt)"
elif ! got=$(check_capture short.txt); then
  bad "play to the end: $got" "$(cat short.txt)"
else
  read -r notes span <<<"$got"
  if [ "$notes" = 5 ] && python3 -c "import sys; sys.exit(not 1.95 <= $span <= 2.2)"; then
    ok "play to the end ($notes notes over ${span}s)"
  else
    bad "play to the end: $notes notes over ${span}s"
  fi
fi
# The status line ends at the song's end, measure 2, beat 1, tick 110 (the
# clock runs on until the foreground sees the end: a few ticks past it, more
# on a slow machine).
case "$out" in
  *"   1:01:000  00:00  (of 0:02)"*"   2:01:1"[1-9][0-9]"  00:0"[23]"  (of 0:02)") ok "status lines" ;;
  *) bad "status lines" "$out" ;;
esac

# Ctrl-C and SIGTERM in the middle of a long song with notes held across the
# stop: a quick end, status 0, the held notes ended and everything silenced.
write_song long.mid 60 3
for sig in INT TERM; do
  rm -f long.txt
  ORVINDALE_MIDI=capture:long.txt timeout 40 "$prog" --play long.mid </dev/null >/dev/null 2>err.txt &
  pid=$!
  for _ in $(seq 100); do
    n=$(grep -c ' 9. .. 64' long.txt 2>/dev/null)
    [ "${n:-0}" -ge 3 ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  start=$(date +%s%N)
  kill -$sig $pid
  wait $pid; st=$?
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ $st -ne 0 ]; then
    bad "SIG$sig: status $st" "$(cat err.txt)"
  elif [ $ms -gt 1500 ]; then
    bad "SIG$sig: took ${ms} ms to stop"
  elif ! got=$(check_capture long.txt); then
    bad "SIG$sig: $got" "$(cat long.txt)"
  elif [ "${got%% *}" -ge 60 ]; then
    bad "SIG$sig: the whole song played"
  else
    ok "SIG$sig stops the play (${got%% *} notes, ${ms} ms)"
  fi
done

# Failures: a message on standard error, a non-zero status, no question.
expect_failure() {  # name, expected message, command...
  local name=$1 want=$2
  shift 2
  err=$("$@" </dev/null 2>&1 >/dev/null); st=$?
  case "$err" in
    *"$want"*) [ $st -ne 0 ] && ok "$name" || bad "$name: status 0" ;;
    *) bad "$name: status $st" "$err" ;;
  esac
}
expect_failure "missing song" "SMF Open Error - nothere.mid" timeout 20 "$prog" --play nothere.mid
echo 'not a song' > junk.kmf
expect_failure "unreadable song" "Error reading file" timeout 20 "$prog" --play junk.kmf
# With the test's own settings folder, and a copy of the program outside
# the build tree: no default to fall back on.
mkdir nosetup nosetup/bin
cp "$prog" nosetup/bin/
expect_failure "no setup file" "File not found - orviset.dat" \
  env -C nosetup XDG_CONFIG_HOME="$work/config" timeout 20 bin/orvindale --play ../short.mid
mkdir serial
sed '2s/.*/Serial Synth\r/; 5s/.*/COM1\r/' "$data/orviset.dat" > serial/orviset.dat
expect_failure "interface that cannot be set up" "MIDI Interface Error" \
  env -C serial ORVINDALE_COM1=/nonexistent/tty timeout 20 "$prog" --play ../short.mid

# The interface failing during the play: said, and a non-zero status.
expect_failure "capture disk full" "capture:/dev/full: No space left on device" \
  env ORVINDALE_MIDI=capture:/dev/full timeout 20 "$prog" --play short.mid
if python3 - "$prog" <<'PY'
import os, pty, subprocess, sys, time
master, slave = pty.openpty()
env = dict(os.environ, ORVINDALE_COM1=os.ttyname(slave))
p = subprocess.Popen([sys.argv[1], '--play', '../short.mid'], cwd='serial', env=env,
                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
# The other end goes away once the first note has been sent.
os.set_blocking(master, False)
got, end = b'', time.time() + 10
while b'\x90' not in got and time.time() < end:
    try:
        got += os.read(master, 4096)
    except BlockingIOError:
        time.sleep(0.01)
os.close(master)
err = p.communicate(timeout=20)[1].decode()
print('pty gone: status %d: %s' % (p.returncode, err.strip().replace('\n', ' / ')))
sys.exit(0 if p.returncode != 0 and 'MIDI interface stopped working: tty:' in err else 1)
PY
then ok "serial device gone during the play"; else bad "serial device gone during the play"; fi

# Through a pty standing for COM1 with the Serial Synth: the bytes on the
# wire hold the notes and, at the end, controller 123 on every channel.
if python3 - "$prog" <<'PY'
import os, pty, subprocess, sys, time
master, slave = pty.openpty()
name = os.ttyname(slave)
env = dict(os.environ, ORVINDALE_COM1=name)
p = subprocess.Popen([sys.argv[1], '--play', '../short.mid'], cwd='serial', env=env,
                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
os.set_blocking(master, False)
got, end = b'', time.time() + 20
while time.time() < end:
    try:
        got += os.read(master, 4096)
    except BlockingIOError:
        if p.poll() is not None:
            break
        time.sleep(0.01)
rc = p.wait(timeout=10)
ons = got.count(b'\x90\x3c\x64') + got.count(b'\x91\x3d\x64') + got.count(b'\x92\x3e\x64')
offs = sum(got.count(bytes([0xB0 | ch, 0x7B, 0])) for ch in range(16))
print('pty: status %d, %d bytes, %d note-ons, %d all-notes-off' % (rc, len(got), ons, offs))
sys.exit(0 if rc == 0 and ons == 3 and offs == 16 else 1)
PY
then ok "play through a pty as COM1"; else bad "play through a pty as COM1"; fi

# The built-in synthesizer rendering to a file: sound, not silence. The
# SoundFont is among the packages scripts/deps.sh installs.
st=0
ORVINDALE_MIDI=synth:song.wav timeout 30 "$prog" --play short.mid </dev/null >/dev/null 2>err.txt || st=$?
if [ $st -eq 0 ] && python3 - song.wav <<'PY'
import array, sys, wave
w = wave.open(sys.argv[1])
frames = w.readframes(w.getnframes())
assert w.getsampwidth() == 2, w.getsampwidth()
peak = max(abs(s) for s in array.array('h', frames)) if frames else 0
seconds = w.getnframes() / w.getframerate()
print('wav: %.2f s, peak %d' % (seconds, peak))
sys.exit(0 if peak > 1000 and seconds >= 2.0 else 1)
PY
then ok "play into a WAV file"; else bad "play into a WAV file: status $st" "$(cat err.txt)"; fi

# A JACK server with the dummy driver and jack_midi_dump as the synthesizer
# the program connects to at start: every note and its end, and the
# all-notes-off. The dummy driver's frames drift from real time on a busy
# machine, so the timing is left to the capture above; and when a cycle
# runs late a message can go missing between the two clients, so the notes
# that arrive must be the song's in its order, none left sounding once the
# all-notes-off has come, rather than all five.
# jackd2 is among the packages scripts/deps.sh installs: a server that does
# not come up is a failure, in its own words.
play_into_jack() {
  # One JACK server at a time with the JACK unit tests (they take the same
  # lock): a server on its way out removes the folder all servers share.
  exec 9>/tmp/orvindale-jack-tests.lock
  flock 9
  # The name the unit tests' servers take too: a server killed before it
  # could leave gives its registry entry to the next one of its name.
  export JACK_DEFAULT_SERVER=orvtest JACK_NO_AUDIO_RESERVATION=1
  /usr/bin/jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 256 >jackd.log 2>&1 &
  jackd_pid=$!
  # No client opens before the server itself answers: jack_wait asks it,
  # and a crash of libjack there, against a server on its way up, costs
  # only a retry. The first start on a machine can take long.
  local up= until=$((SECONDS + 30))
  while [ $SECONDS -lt $until ] && kill -0 $jackd_pid 2>/dev/null; do
    jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 2 >/dev/null 2>&1 && { up=1; break; }
  done
  if [ -z "$up" ]; then
    kill -0 $jackd_pid 2>/dev/null && why="no answer within 30 s" || why="jackd ended"
    bad "play into JACK: the JACK server did not start ($why)" "$(cat jackd.log)"
    return
  fi
  jack_midi_dump -a >dump.txt 2>dump.err &
  dump_pid=$!
  up=
  until=$((SECONDS + 30))
  while [ $SECONDS -lt $until ] && kill -0 $dump_pid 2>/dev/null; do
    jack_lsp 2>/dev/null | grep -q midi-monitor && { up=1; break; }
    sleep 0.1
  done
  if [ -z "$up" ]; then
    bad "play into JACK: jack_midi_dump has no port" "$(cat dump.err)"
    return
  fi
  write_song jack.mid 5 1 2
  ORVINDALE_MIDI=jack:midi-monitor timeout 30 "$prog" --play jack.mid </dev/null >/dev/null 2>err.txt
  st=$?
  sleep 0.3
  kill $dump_pid 2>/dev/null
  if [ $st -ne 0 ]; then
    bad "play into JACK: status $st" "$(cat err.txt)"
  elif python3 - dump.txt <<'PY'
import sys
ons, held, offs = [], {}, set()
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) < 4 or not f[0].endswith(':'): continue
    b = [int(x, 16) for x in f[1:4]]
    if b[0] & 0xF0 in (0x80, 0x90):
        on = b[0] & 0xF0 == 0x90 and b[2] > 0
        if on: ons.append((b[0], b[1]))
        k = (b[0] & 0x0F, b[1])
        held[k] = held.get(k, 0) + (1 if on else -1)
    if b[0] & 0xF0 == 0xB0 and b[1] == 0x7B:
        # All notes off ends whatever a lost note-off left sounding.
        offs.add(b[0] & 0x0F)
        for k in held:
            if k[0] == b[0] & 0x0F: held[k] = min(held[k], 0)
want = iter([(0x90, 60), (0x91, 61), (0x92, 62), (0x90, 63), (0x91, 64)])
in_order = all(n in want for n in ons)
print('jack: %d of 5 note-ons, all-notes-off on %d channels' % (len(ons), len(offs)))
sys.exit(0 if len(ons) >= 3 and in_order and all(n <= 0 for n in held.values())
         and len(offs) == 16 else 1)
PY
  then ok "play into JACK"; else bad "play into JACK" "$(cat dump.txt)"; fi
}
jackd_pid=
dump_pid=
trap 'kill $dump_pid $jackd_pid 2>/dev/null; wait; rm -rf "$work"' EXIT
play_into_jack
kill $dump_pid $jackd_pid 2>/dev/null
wait
exec 9>&-

exit $fail
