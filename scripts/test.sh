#!/usr/bin/env bash
# Builds and runs every test: the release build, then AddressSanitizer with
# UndefinedBehaviorSanitizer, then ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
presets=(${ORV_PRESETS:-release asan tsan})
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-2}
for p in "${presets[@]}"; do
  echo "=== $p"
  cmake --preset "$p" -DORV_WERROR=ON >/dev/null
  cmake --build --preset "$p"
  ctest --preset "$p"
done
