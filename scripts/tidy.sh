#!/usr/bin/env bash
# clang-tidy, with the checks in .clang-tidy, on the .cpp files that changed
# since a revision; fails on any finding in the lines that changed. Old code
# keeps its old findings until someone works on it. A function's complexity
# counts when a line that adds to it changed.
#
#   scripts/tidy.sh [--whole-files] [REV]
#
# REV defaults to where this branch left origin/main (or main); on main
# itself, to HEAD~1. Uncommitted and new files count as changed. A header's
# findings are reported only when the header changed too. --whole-files
# holds the changed files to the checks as a whole (for cleaning one up).
# Needs the release build's compile_commands.json (cmake --preset release).
set -euo pipefail
cd "$(dirname "$0")/.."

whole=0
if [ "${1:-}" = "--whole-files" ]; then
  whole=1
  shift
fi

db=build/release
if [ ! -f "$db/compile_commands.json" ]; then
  echo "tidy: no $db/compile_commands.json; run cmake --preset release first" >&2
  exit 2
fi
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
  echo "tidy: clang-tidy not found (Debian package clang-tidy)" >&2
  exit 2
fi

rev=${1:-}
if [ -z "$rev" ]; then
  for base in origin/main main; do
    if git rev-parse -q --verify "$base^{commit}" >/dev/null; then
      rev=$(git merge-base HEAD "$base")
      break
    fi
  done
  if [ -z "$rev" ] || [ "$rev" = "$(git rev-parse HEAD)" ]; then
    rev=$(git rev-parse -q --verify HEAD~1 || true)
  fi
  if [ -z "$rev" ]; then
    echo "tidy: no revision to compare with; give one" >&2
    exit 2
  fi
fi
if ! git rev-parse -q --verify "$rev^{commit}" >/dev/null; then
  echo "tidy: unknown revision $rev" >&2
  exit 2
fi

mapfile -t tracked < <(git diff --name-only --diff-filter=d "$rev" --)
mapfile -t untracked < <(git ls-files --others --exclude-standard)

sources=()
headers=()
for f in "${tracked[@]}" "${untracked[@]}"; do
  case "$f" in
    *.cpp)
      # Only what the build compiles: the compile flags come from there.
      if grep -qF "\"file\": \"$PWD/$f\"" "$db/compile_commands.json"; then
        sources+=("$f")
      else
        echo "tidy: $f is not in the release build; skipped"
      fi
      ;;
    *.h) headers+=("$(printf '%s' "$f" | sed 's/[][\.*^$()+?{}|]/\\&/g')") ;;
  esac
done

echo "tidy: ${#sources[@]} changed .cpp file(s) since $(git rev-parse --short "$rev")"
[ ${#sources[@]} -gt 0 ] || exit 0

if [ ${#headers[@]} -gt 0 ]; then
  header_filter="^$PWD/($(IFS='|'; echo "${headers[*]}"))\$"
else
  header_filter='^$'
fi

out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
# clang-tidy fails only on compile errors, which show in the output as
# clang-diagnostic-error and count below; xargs says 124 and up when a run
# crashed or could not start.
status=0
printf '%s\n' "${sources[@]}" |
  xargs -P "${TIDY_JOBS:-2}" -n 4 "$tidy" -p "$db" --quiet --use-color=false \
    --header-filter="$header_filter" >"$out" 2>"$err" || status=$?
if [ "$status" -ge 124 ]; then
  grep -v 'warnings\? \(and [0-9]* errors\? \)\?generated' "$err" >&2 || true
  echo "tidy: clang-tidy did not run to the end" >&2
  exit 2
fi

python3 - "$rev" "$out" "$whole" "${untracked[@]}" <<'EOF'
import re, subprocess, sys

rev, out, whole, untracked = sys.argv[1], sys.argv[2], sys.argv[3] == "1", set(sys.argv[4:])
root = subprocess.run(["git", "rev-parse", "--show-toplevel"], capture_output=True,
                      text=True, check=True).stdout.strip() + "/"

# Lines of each file that are new since rev; None: the whole file.
changed = {f: None for f in untracked}
diff = subprocess.run(["git", "diff", "-U0", "--no-color", "--no-ext-diff", "--src-prefix=a/",
                       "--dst-prefix=b/", rev, "--"], capture_output=True, text=True,
                      check=True).stdout
name = None
for line in diff.splitlines():
    if line.startswith("+++ "):
        name = line[6:] if line.startswith("+++ b/") else None
        if name:
            changed.setdefault(name, set())
    elif line.startswith("@@") and name:
        m = re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", line)
        start, count = int(m.group(1)), int(m.group(2) or 1)
        changed[name].update(range(start, start + count))

def is_new(path, line):
    rel = path[len(root):] if path.startswith(root) else path
    if rel not in changed:
        return False
    return whole or changed[rel] is None or line in changed[rel]

# A finding is its warning line and its notes, each a location line with
# the source lines shown under it.
loc = re.compile(r"^(/[^:]+):(\d+):\d+: (warning|error|note): ")
findings, current = [], None
with open(out, errors="replace") as f:
    for text in f:
        m = loc.match(text)
        if m and m.group(3) != "note":
            current = {"blocks": [[text]], "at": [(m.group(1), int(m.group(2)))],
                       "check": text.rstrip().rsplit("[", 1)[-1].rstrip("]")}
            findings.append(current)
        elif current is not None and m:
            current["blocks"].append([text])
            current["at"].append((m.group(1), int(m.group(2))))
        elif current is not None:
            current["blocks"][-1].append(text)

def shown(d):
    # The complexity increments and notes inside system headers are long
    # and say little.
    if "cognitive-complexity" in d["check"]:
        return d["blocks"][:1]
    return [b for (p, _), b in zip(d["at"], d["blocks"]) if p.startswith(root)]

seen, count = set(), 0
for d in findings:
    key = (d["at"][0], d["check"])
    if key in seen:  # a header's finding comes once per file including it
        continue
    seen.add(key)
    places = d["at"] if "cognitive-complexity" in d["check"] else d["at"][:1]
    if "clang-diagnostic-error" in d["check"] or any(is_new(p, l) for p, l in places):
        count += 1
        sys.stdout.write("".join(line for b in shown(d) for line in b))
if count:
    print(f"tidy: {count} finding(s) in changed code; fix them, or mark a deliberate case "
          "with // NOLINT(check) and why", file=sys.stderr)
    sys.exit(1)
print("tidy: clean")
EOF
