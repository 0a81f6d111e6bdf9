#!/usr/bin/env bash
# Longer fuzzing runs than scripts/test.sh's: each named target (default:
# every fuzz/fuzz_* target) for ORV_FUZZ_SECONDS (default 600), keeping what
# it finds in build/fuzz-corpus/<target> for the next run.
#   scripts/fuzz.sh [fuzz_smf fuzz_kmf ...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${ORV_FUZZ_SECONDS:-600}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in build/fuzz/fuzz/fuzz_*; do targets+=("$(basename "$f")"); done
fi
for name in "${targets[@]}"; do
  corpus=build/fuzz-corpus/$name
  mkdir -p "$corpus" build/fuzz-crashes
  [ -d "fuzz/corpus/$name" ] && cp -rn "fuzz/corpus/$name/." "$corpus/"
  log=build/fuzz-corpus/$name.log
  "build/fuzz/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build/fuzz-crashes/"$name"- "$corpus" >"$log" 2>&1 \
    || { tail -40 "$log"; echo "$name found a crash (build/fuzz-crashes)"; exit 1; }
  echo "$name: $(grep -E '^Done' "$log")"
done
