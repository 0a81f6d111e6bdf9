#!/usr/bin/env bash
# Printing the staff in the real program, in a real X window (Xvfb): a real
# tune opens in the notation view and File > Print staff (Alt-P), "All",
# prints it on the HP printer of the setup file, once into a PDF
# (ORVINDALE_LPT1=staff.pdf) and once into a PCL file. The PDF has a page
# for every four bands, the PCL job a band for every two measures, and the
# every band of each matches the screen's staff of its two measures dot for
# dot.
#
#   print.sh ORVINDALE DATA-DIR
#
# With E2E_SHOT_DIR set, the first printed page is left there as
# printed-page.png (the README's picture).
set -euo pipefail
prog=$(realpath "$1")
data=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
source "$here/window.sh"
bands() { python3 "$here/print_bands.py" "$@"; }
cd "$work"

# The tune of the notation test: "Cuckoo's Nest" from abcmidi's examples.
abc2midi /usr/share/doc/abcmidi/examples/demo.abc 12 -o tune.mid >/dev/null ||
  fail "abc2midi could not render the tune"
cp "$data/orviset.dat" .
grep -q "^HP LASERJET" orviset.dat || fail "the setup file should name the HP LaserJet"
# Measures of the tune: its last note's end over a 4/4 measure.
measures=$(midicsv tune.mid | awk -F', ' '
  $3 == "Header" { div = $6 }
  $3 == "Time_signature" && ($4 != 4 || $5 != 2) { print "meter"; exit }
  $3 ~ /^Note_o/ && $2 > last { last = $2 }
  END { if (div) print int((last - 1) / (div * 4)) + 1 }')
[[ $measures =~ ^[0-9]+$ ]] || fail "the tune should be in 4/4"
want_bands=$(((measures + 1) / 2))
want_pages=$(((want_bands + 3) / 4))

staff=640x270+0+90

# Opens the tune in the notation view, prints it (All) into $1 and waits
# for the job to end; the screen as the first band was printed from it is
# left in screen-1.png (and, for the PDF, band k's in screen-k.png).
print_to() {
  ORVINDALE_LPT1="$work/$1" start_program tune.mid
  past_title
  key F9
  park
  settle shown.png
  key alt+p
  wait_for 20 "the Print Staff dialog" changed shown.png 300x120+170+180 2000
  key Return
  wait_for 60 "$1" test -s "$1"
  # All but the pointer readout, which the redraw takes from the pointer.
  wait_for 30 "the screen back after printing" same shown.png 640x430+0+50
  cp shown.png screen-1.png
  [ "$1" = staff.pdf ] && show_every_band
  quit_program
}

# The screens of the other bands: the page of measures 2k - 1 and 2k for
# band k. In 4/4 a Right moves the now time a beat, and the page a measure
# once the pointer leaves it: 12 Rights from the start show measures 3 and
# 4, every 8 more the next two.
show_every_band() {
  local k i rights=12
  for ((k = 2; k <= want_bands; k++)); do
    for ((i = 0; i < rights; i++)); do key Right; done
    rights=8
    wait_for 20 "the page of band $k" changed "screen-$((k - 1)).png" "$staff" 50
    park
    settle "screen-$k.png"
  done
}

start_x

print_to staff.pdf
pages=$(pdfinfo staff.pdf | sed -n 's/^Pages: *//p')
[ "$pages" = "$want_pages" ] || fail "staff.pdf has $pages pages, not $want_pages ($measures measures)"
ok "staff.pdf: $pages pages for $measures measures"
ls -A | grep -q '^\.staff' && fail "a hidden file stayed behind"
for ((k = 1; k <= want_bands; k++)); do
  convert "screen-$k.png" ppm:screen.ppm
  bands screen screen.ppm >"screen-$k.pbm"
  page=$(((k - 1) / 4 + 1))
  pdftoppm -r 100 -gray -f "$page" -l "$page" staff.pdf page
  bands pdf page-*.pgm $(((k - 1) % 4 + 1)) >pdf.pbm
  rm page-*.pgm
  n=$(bands diff "screen-$k.pbm" pdf.pbm)
  [ "$n" -eq 0 ] || fail "the PDF's band $k differs from the screen's staff in $n dots"
done
ok "each of the PDF's $want_bands bands is the screen's staff of its measures, dot for dot"
if [ -n "${E2E_SHOT_DIR:-}" ]; then
  mkdir -p "$E2E_SHOT_DIR"
  pdftoppm -r 60 -png -f 1 -l 1 staff.pdf "$E2E_SHOT_DIR/printed"
  mv "$E2E_SHOT_DIR/printed-1.png" "$E2E_SHOT_DIR/printed-page.png"
fi

print_to staff.pcl
got=$(bands count-pcl staff.pcl)
[ "$got" = "$want_bands" ] || fail "staff.pcl has $got bands, not $want_bands"
[ "$(head -c 2 staff.pcl | od -An -c | tr -d ' ')" = '033E' ] || fail "the job starts with the reset"
[ "$(tail -c 1 staff.pcl | od -An -c | tr -d ' ')" = '\f' ] || fail "the job ends with a form feed"
for ((k = 1; k <= want_bands; k++)); do
  bands pcl staff.pcl "$k" >pcl.pbm
  n=$(bands diff "screen-$k.pbm" pcl.pbm)
  [ "$n" -eq 0 ] || fail "the PCL job's band $k differs from the screen's staff in $n dots"
done
ok "staff.pcl: $got bands, each the screen's staff of its measures dot for dot"
