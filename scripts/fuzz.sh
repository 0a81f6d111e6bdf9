#!/usr/bin/env bash
# Longer fuzzing runs than scripts/test.sh's 30 seconds a target.
#
#   scripts/fuzz.sh [fuzz_smf fuzz_kmf ...]
#     Each named target (default: every fuzz/fuzz_*.cpp) for
#     ORV_FUZZ_SECONDS (default 600), keeping what it finds in
#     build/fuzz-corpus/<target> for the next run.
#
#   scripts/fuzz.sh --long [SECONDS_PER_TARGET] [fuzz_smf fuzz_kmf ...]
#     The long run: each target for SECONDS_PER_TARGET (default 3600, an
#     hour), then a libFuzzer merge (-merge=1) of what it found into the
#     committed corpus fuzz/corpus/<target>, which takes only the inputs
#     that add coverage. At the end it names the corpora that grew: look at
#     them and commit them (git add fuzz/corpus).
#
# A crash stops the run; its input is left in build/fuzz-crashes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${ORV_FUZZ_SECONDS:-600}
long=0
if [ "${1:-}" = --long ]; then
  long=1
  seconds=3600
  shift
  if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
  fi
fi
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}"
grown=()
for name in "${targets[@]}"; do
  corpus=build/fuzz-corpus/$name
  mkdir -p "$corpus" build/fuzz-crashes
  [ -d "fuzz/corpus/$name" ] && cp -rn "fuzz/corpus/$name/." "$corpus/"
  log=build/fuzz-corpus/$name.log
  "build/fuzz/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build/fuzz-crashes/"$name"- "$corpus" >"$log" 2>&1 \
    || { tail -40 "$log"; echo "$name found a crash (build/fuzz-crashes)"; exit 1; }
  echo "$name: $(grep -E '^Done' "$log")"
  ((long)) || continue
  kept=fuzz/corpus/$name
  mkdir -p "$kept"
  before=$(find "$kept" -type f | wc -l)
  "build/fuzz/fuzz/$name" -merge=1 -artifact_prefix=build/fuzz-crashes/"$name"- \
    "$kept" "$corpus" >"$log.merge" 2>&1 \
    || { tail -20 "$log.merge"; echo "$name: the merge failed"; exit 1; }
  added=$(($(find "$kept" -type f | wc -l) - before))
  echo "$name: $added new input(s) in $kept"
  ((added == 0)) || grown+=("$kept")
done
if ((long)); then
  if ((${#grown[@]})); then
    echo "Corpora that grew (commit them): ${grown[*]}"
  else
    echo "No corpus grew."
  fi
fi
