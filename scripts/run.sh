#!/usr/bin/env bash
# Builds the sequencer and starts it in run/, a folder holding its setup file.
# With --setup as the first argument it builds and starts the setup program
# OrviSet there instead.
set -euo pipefail
cd "$(dirname "$0")/.."
program=orvindale
if [ "${1:-}" = "--setup" ]; then
  program=orviset
  shift
fi
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target "$program"
mkdir -p run
# The user's own setup file is kept; a new folder gets the default.
[ -f run/orviset.dat ] || cp data/orviset.dat run/orviset.dat
cd run
exec "../build/release/apps/$program" "$@"
