#!/usr/bin/env bash
# Formats the C++ sources with clang-format (.clang-format at the root).
# With --check it changes nothing and fails when a file is not formatted.
# The generated fonts stay as their generator wrote them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^src/toolkit/fonts/')
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run --Werror "${files[@]}"
  echo "format: ${#files[@]} files formatted"
else
  # A few aligned tables settle only on a second pass.
  for _ in 1 2 3; do
    clang-format --dry-run --Werror "${files[@]}" 2>/dev/null && break
    clang-format -i "${files[@]}"
  done
fi
