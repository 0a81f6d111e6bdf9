#!/usr/bin/env bash
# Start-up and shut-down of the real program, headless and scripted: the
# setup-file failures, the interface question, Quit answered Cancel and OK.
set -uo pipefail
prog=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export ORVINDALE_VIDEO=headless SDL_AUDIODRIVER=dummy
fail=0
check() {  # name, expected output, expected status, actual output, actual status
  if [ "$4" != "$2" ] || [ "$5" != "$3" ]; then
    echo "FAIL $1: status $5 (want $3), output:"; printf '%s\n' "$4"
    echo "want:"; printf '%s\n' "$2"
    fail=1
  else
    echo "ok   $1"
  fi
}

# The settings folder is the test's own. With no file here nor there, a
# program that has no default beside it (a copy outside the build tree)
# finds none.
export XDG_CONFIG_HOME=$work/config
mkdir bin && cp "$prog" bin/
out=$(timeout 20 bin/orvindale </dev/null 2>&1); st=$?
check "no setup file" $'File not found - orviset.dat\nCheck that this file is in Orvindale directory' 0 "$out" $st

# The first run copies the default of the install prefix to the settings
# folder, says so, and uses it; the next run finds the copy.
mkdir -p prefix/bin prefix/share/orvindale
cp "$prog" prefix/bin/
sed '9s/.*/Mono\r/' "$data/orviset.dat" > prefix/share/orvindale/orviset.dat
printf 'key Space\nshot first.png\nquit\n' > script.txt
copied="$work/config/orvindale/orviset.dat"
out=$(ORVINDALE_SCRIPT=script.txt timeout 30 prefix/bin/orvindale </dev/null 2>&1); st=$?
check "first run copies the default" \
  "Settings: copied the default orviset.dat from $work/prefix/bin/../share/orvindale/orviset.dat to $copied" \
  0 "$out" $st
cmp -s prefix/share/orvindale/orviset.dat "$copied" && [ -s first.png ] && echo "ok   the copy used" \
  || { echo "FAIL the copy"; fail=1; }
out=$(ORVINDALE_SCRIPT=script.txt timeout 30 prefix/bin/orvindale </dev/null 2>&1); st=$?
check "the next run reads the copy" "" 0 "$out" $st
# In the build tree the default is the source's.
rm -rf config
out=$(ORVINDALE_SCRIPT=script.txt timeout 30 "$prog" </dev/null 2>&1); st=$?
check "build tree default" \
  "Settings: copied the default orviset.dat from $data/orviset.dat to $copied" 0 "$out" $st
rm -rf config script.txt first.png

head -n 14 "$data/orviset.dat" > orviset.dat
out=$(timeout 20 "$prog" </dev/null 2>&1); st=$?
check "setup file of 14 lines" "Error reading orviset.dat" 0 "$out" $st

# A setup file that never ends (a link to /dev/zero) is a read error, not a hang.
ln -sf /dev/zero orviset.dat
out=$(timeout 20 "$prog" </dev/null 2>&1); st=$?
check "setup file that never ends" "Error reading orviset.dat" 0 "$out" $st
rm -f orviset.dat

# An interface that cannot be set up: the report and the question.
sed '2s/.*/KEY MS-101\r/; 5s/.*/COM1\r/' "$data/orviset.dat" > orviset.dat
out=$(echo n | ORVINDALE_COM1=/nonexistent/tty timeout 20 "$prog" 2>&1); st=$?
case "$out" in
  *"MIDI Interface Error"*"Interface: KEY MS-101"*"Interface port: COM1"*"Interface speed comp: 10"*"(Y or N)? "*) echo "ok   interface report" ;;
  *) echo "FAIL interface report:"; printf '%s\n' "$out"; fail=1 ;;
esac
[ $st -eq 0 ] || { echo "FAIL answering N: status $st"; fail=1; }

# Y goes on with no interface; the script then quits through the question,
# first cancelled, then confirmed.
cat > script.txt <<'SCRIPT'
key Space
shot empty.png
key Alt-Q
shot question.png
key Esc
key Alt-Q
key Enter
SCRIPT
out=$(echo y | ORVINDALE_COM1=/nonexistent/tty ORVINDALE_SCRIPT=script.txt timeout 30 "$prog" 2>&1); st=$?
[ $st -eq 0 ] || { echo "FAIL Y then Quit: status $st"; printf '%s\n' "$out"; fail=1; }
[ -s empty.png ] && [ -s question.png ] && ! cmp -s empty.png question.png \
  && echo "ok   question shown and quit confirmed" || { echo "FAIL no shots or no question"; fail=1; }

# A valid file: straight in; Cancel keeps the program running until the
# script's own quit.
cp "$data/orviset.dat" .
printf 'key Space\nkey Alt-Q\nkey Esc\nshot after.png\nquit\n' > script.txt
out=$(ORVINDALE_SCRIPT=script.txt timeout 30 "$prog" </dev/null 2>&1); st=$?
[ $st -eq 0 ] && [ -s after.png ] && echo "ok   cancelled quit keeps running" || { echo "FAIL cancel: $st"; printf '%s\n' "$out"; fail=1; }

# A memory setting that is not a size: said on standard error and in a box
# once the screen is up; the program then runs on the default.
rm -f note.png noted.png
printf 'key Space\nshot note.png\nkey Enter\nshot noted.png\nquit\n' > script.txt
out=$(ORVINDALE_MEMORY=1.5M ORVINDALE_SCRIPT=script.txt timeout 30 "$prog" </dev/null 2>&1); st=$?
want='orvindale: ORVINDALE_MEMORY="1.5M" is not a size: using the default, 64M.'
if [ $st -eq 0 ] && [ "$out" = "$want" ] && [ -s note.png ] && [ -s noted.png ] \
   && ! cmp -s note.png noted.png && cmp -s noted.png after.png; then
  echo "ok   malformed memory setting told"
else
  echo "FAIL malformed memory setting: status $st"; printf '%s\n' "$out"; fail=1
fi

# Ctrl-C and Ctrl-\ from the terminal do not end the program.
rm -f early.png late.png
printf 'key Space\nshot early.png\nwait 1500\nshot late.png\nquit\n' > script.txt
ORVINDALE_SCRIPT=script.txt timeout 30 "$prog" </dev/null >/dev/null 2>&1 &
pid=$!
for _ in $(seq 200); do [ -s early.png ] && break; sleep 0.1; done
kill -INT $pid 2>/dev/null
kill -QUIT $pid 2>/dev/null
st=0
wait $pid || st=$?
[ $st -eq 0 ] && [ -s late.png ] && echo "ok   break signals ignored" || { echo "FAIL break signals: status $st"; fail=1; }

# A malformed script line stops the program and names the line.
printf 'key Space\nfrobnicate 1 2\n' > script.txt
out=$(ORVINDALE_SCRIPT=script.txt timeout 30 "$prog" </dev/null 2>&1); st=$?
case "$out" in *"script.txt:2"*) [ $st -ne 0 ] && echo "ok   malformed script line" ;; *) echo "FAIL malformed script: $st $out"; fail=1 ;; esac

exit $fail
