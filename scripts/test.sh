#!/usr/bin/env bash
# Checks the layers of the source folders and the format, then builds and
# runs every test: the release build, AddressSanitizer with
# UndefinedBehaviorSanitizer, ThreadSanitizer, then a short run of each fuzz
# target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
python3 scripts/check-layers.py
scripts/format.sh --check
presets=(${ORV_PRESETS:-release asan tsan})
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-2}
# deps.sh has installed everything the tests need, so a skipped test hides
# a fault. Only these may skip, as what they need depends on the machine's
# own hardware (a machine with a second serial port cannot show a set-up
# that lacks one).
may_skip='^(SerialPorts\.Com2WithOneSerialPortFailsTheSetUp)$'
for p in "${presets[@]}"; do
  echo "=== $p"
  cmake --preset "$p" -DORV_WERROR=ON >/dev/null
  cmake --build --preset "$p"
  ctest --preset "$p" | tee "build/$p/ctest.log"
  skipped=$(sed -n 's/^\s*[0-9]* - \(.*\) (Skipped)$/\1/p' "build/$p/ctest.log" | grep -Ev "$may_skip" || true)
  if [ -n "$skipped" ]; then
    printf 'Skipped, though this machine has what they need:\n%s\n' "$skipped"
    exit 1
  fi
done

seconds=${ORV_FUZZ_SECONDS:-30}
if [ "$seconds" -gt 0 ]; then
  echo "=== fuzz (${seconds}s each)"
  cmake --preset fuzz -DORV_WERROR=ON >/dev/null
  cmake --build --preset fuzz
  for f in build/fuzz/fuzz/fuzz_*; do
    name=$(basename "$f")
    work=$(mktemp -d)
    [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/"
    "$f" -max_total_time="$seconds" -print_final_stats=0 "$work" >"$work.log" 2>&1 \
      || { tail -40 "$work.log"; echo "$name found a crash"; exit 1; }
    echo "$name: $(tail -1 "$work.log")"
    rm -rf "$work" "$work.log"
  done
fi
