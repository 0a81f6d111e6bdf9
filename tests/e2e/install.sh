#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: the programs, their data, the
# desktop entries (checked by desktop-file-validate), the icons they name,
# the .kmf file type as the desktop's MIME database reads it, and the
# manual pages as man formats them. The installed sequencer then starts on
# the installed default setup.
set -uo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail=0
ok() { echo "ok   $*"; }
bad() { echo "FAIL $*"; fail=1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; echo "FAIL cmake --install"; exit 1; }
share=$prefix/share

for f in bin/orvindale bin/orviset share/orvindale/orviset.dat share/orvindale/title.pcx \
         share/man/man1/orvindale.1 share/man/man1/orviset.1; do
  [ -s "$prefix/$f" ] || bad "$f not installed"
done
[ -x "$prefix/bin/orvindale" ] && [ -x "$prefix/bin/orviset" ] || bad "programs not executable"

for app in orvindale orviset; do
  entry=$share/applications/$app.desktop
  if out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ]; then ok "$app.desktop valid"
  else bad "$app.desktop: $out"; fi
  # The command and icon it names are the ones installed.
  exe=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$prefix/bin/$exe" ] || bad "$app.desktop runs $exe, which is not installed"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -s "$share/icons/hicolor/scalable/apps/$icon.svg" ] || bad "$app: no SVG icon $icon"
  xmllint --noout "$share/icons/hicolor/scalable/apps/$icon.svg" || bad "$app: SVG icon not well formed"
  for size in 16 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/$icon.png
    got=$(identify -format '%wx%h %[channels]' "$png" 2>/dev/null)
    [[ $got == "${size}x${size} srgba"* ]] || bad "$app: $png is '$got'"
  done
done
grep -q '^MimeType=.*audio/midi;.*application/x-orvindale-song;' "$share/applications/orvindale.desktop" \
  && ok "the sequencer opens .mid and .kmf files" || bad "orvindale.desktop does not open .mid and .kmf"

# The desktop's own tool builds the database; .kmf must map to our type.
update-mime-database "$share/mime" >"$work/mime.log" 2>&1 || { cat "$work/mime.log"; bad "update-mime-database"; }
grep -q '^[0-9]*:application/x-orvindale-song:\*\.kmf$' "$share/mime/globs2" \
  && ok ".kmf is application/x-orvindale-song" || bad ".kmf not in the MIME database"

# man's formatter with every warning on: a clean page says nothing. The
# pages name the data folder of the prefix chosen at install time.
for page in orvindale orviset; do
  man1=$prefix/share/man/man1/$page.1
  out=$(groff -man -Tutf8 -ww -z "$man1" 2>&1)
  [ -z "$out" ] && ok "$page(1) formats cleanly" || bad "$page(1): $out"
  grep -q "$share/orvindale/orviset.dat" "$man1" || bad "$page(1) does not name the installed data"
  grep -q '@' "$man1" && bad "$page(1) has an unreplaced @NAME@"
done

# The installed program runs from a folder holding only the default setup.
mkdir "$work/run" && cp "$share/orvindale/orviset.dat" "$work/run/"
printf 'shot title.png\nquit\n' >"$work/run/script.txt"
(cd "$work/run" && ORVINDALE_VIDEO=headless SDL_AUDIODRIVER=dummy ORVINDALE_MIDI=none \
  ORVINDALE_SCRIPT=script.txt timeout 30 "$prefix/bin/orvindale" </dev/null >"$work/run.log" 2>&1)
st=$?
[ $st -eq 0 ] && [ -s "$work/run/title.png" ] && ok "installed sequencer starts" \
  || { cat "$work/run.log"; bad "installed sequencer: status $st"; }
"$prefix/bin/orvindale" --version | grep -q '^Orvindale ' || bad "installed orvindale --version"

exit $fail
