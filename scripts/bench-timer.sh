#!/usr/bin/env bash
# Tick-time error of the timer thread next to the machine's floor.
#
# For each load case (idle, then both cores kept busy by two busy loops)
# runs cyclictest and bench_timer at the same period and SCHED_FIFO
# priority, and prints p50/p99/max wake-up lateness of both with the goal:
#   ours p50 <= floor p50 + 50 us   and   ours p99 <= 1.5 x floor p99.
#
#   scripts/bench-timer.sh [seconds per run (30)] [divisor (1193 = 1 ms)]
# Environment: BENCH_TIMER (the program; default build/release's, built if
# missing), PRIORITY (80).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
divisor=${2:-1193}
priority=${PRIORITY:-80}
bench=${BENCH_TIMER:-build/release/bench/bench_timer}
if [ ! -x "$bench" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target bench_timer
fi
command -v cyclictest >/dev/null || { echo "cyclictest missing: scripts/deps.sh installs rt-tests"; exit 1; }
interval_us=$(( (divisor * 1000000 + 596591) / 1193182 ))
. scripts/bench-common.sh  # the scripts run from the project folder

rows=()
verdict=0
for load in idle busy; do
  if [ "$load" = busy ]; then
    for _ in 1 2; do (while :; do :; done) & busy+=($!); done
  fi
  echo "== $load: cyclictest -i $interval_us -p $priority, ${seconds}s" >&2
  cyclictest -m -q -t1 -p "$priority" -i "$interval_us" -D "${seconds}s" \
    -h "$histmax" --histfile="$work/hist" >/dev/null
  read -r fp50 fp99 fmax < <(floor_stats "$work/hist")
  echo "== $load: bench_timer --divisor $divisor, ${seconds}s" >&2
  ORVINDALE_TICK_PRIORITY=$priority "$bench" --divisor "$divisor" --seconds "$seconds" >"$work/ours"
  cat "$work/ours" >&2
  line=$(grep '^RESULT' "$work/ours")
  get() { sed -n "s/.* $1=\([-0-9.]*\).*/\1/p" <<<"$line"; }
  op50=$(get p50_us); op99=$(get p99_us); omax=$(get max_us); drift=$(get drift_ticks)
  rt=$(get realtime); all99=$(get all_p99_us); caught=$(get caught_up)
  ok=$(awk -v a="$op50" -v b="$fp50" -v c="$op99" -v d="$fp99" \
    'BEGIN { print (a <= b + 50 && c <= 1.5 * d) ? "yes" : "no" }')
  [ "$ok" = yes ] || verdict=1
  rows+=("$(printf '%-5s %8s %8s %8s   %8s %8s %8s   %9s %6s %6s %3s  %s' "$load" "$fp50" "$fp99" \
    "$fmax" "$op50" "$op99" "$omax" "$all99" "$caught" "$drift" "$rt" "$ok")")
  stop_busy
done

echo
echo "period ${interval_us} us (divisor $divisor), priority $priority, ${seconds}s per run; times in us"
printf '%-5s %8s %8s %8s   %8s %8s %8s   %9s %6s %6s %3s  %s\n' load floor50 floor99 floormax \
  ours50 ours99 oursmax all99 caught drift rt goal
for r in "${rows[@]}"; do echo "$r"; done
echo "ours: woken ticks (cyclictest skips the periods it overran; so do these columns);"
echo "all99: p99 over every tick, caught-up ones included; caught: ticks raised late to catch up;"
echo "drift: tick count minus wall clock x rate at the end, in ticks (|x| < 1 is no drift)"
echo "goal: ours p50 <= floor p50 + 50 us and ours p99 <= 1.5 x floor p99"
exit $verdict
