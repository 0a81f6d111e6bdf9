#!/usr/bin/env bash
# Playback timing at the far end of a serial cable, next to the machine's
# floor.
#
# For each load case (idle, then both cores kept busy by two busy loops)
# plays the dense 240 BPM song of bench_playtiming through Serial Synth on a
# pty, then runs cyclictest at the same tick period and SCHED_FIFO priority
# for as long, and prints p50/p99/max of message arrival against ideal time
# next to cyclictest's wake-up lateness, with the goals:
#   p50 <= floor p50 + 100 us, p99 <= 1.5 x floor p99, no message out of
#   order, drift under 1 ms per 10 minutes.
#
#   scripts/bench-playtiming.sh [seconds per run (60; 600 for ten minutes)]
# Environment: BENCH_PLAYTIMING (the program; default build/release's,
# brought up to date), PRIORITY (80), KEEP (a folder to keep each run's
# output and per-message dump in).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
priority=${PRIORITY:-80}
bench=${BENCH_PLAYTIMING:-}
if [ -z "$bench" ]; then
  # The release build, brought up to date first.
  [ -f build/release/build.ninja ] || cmake --preset release >/dev/null
  cmake --build --preset release --target bench_playtiming >&2
  bench=build/release/bench/bench_playtiming
fi
command -v cyclictest >/dev/null || { echo "cyclictest missing: scripts/deps.sh installs rt-tests"; exit 1; }
. scripts/bench-common.sh  # the scripts run from the project folder

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
rows=()
verdict=0
for load in idle busy; do
  if [ "$load" = busy ]; then
    for _ in 1 2; do (while :; do :; done) & busy+=($!); done
  fi
  echo "== $load: bench_playtiming --seconds $seconds" >&2
  dump=()
  [ -n "${KEEP:-}" ] && mkdir -p "$KEEP" && dump=(--dump "$KEEP/$load-messages.txt")
  status=0
  ORVINDALE_TICK_PRIORITY=$priority "$bench" --seconds "$seconds" "${dump[@]}" >"$work/ours" || status=$?
  cat "$work/ours" >&2
  [ -n "${KEEP:-}" ] && cp "$work/ours" "$KEEP/$load-output.txt"
  line=$(grep '^RESULT' "$work/ours") || { echo "no result ($status)" >&2; exit 1; }
  get() { sed -n "s/.* $1=\([-0-9.]*\).*/\1/p" <<<"$line"; }
  op50=$(get woken_p50_us); op99=$(get woken_p99_us); omax=$(get woken_max_us)
  all50=$(get p50_us); all99=$(get p99_us); allmax=$(get max_us); order=$(get order_ok)
  drift=$(get drift_10min_us); send99=$(get send_p99_us); way99=$(get transit_p99_us)
  tick99=$(get tick_p99_us); period=$(get period_us)

  echo "== $load: cyclictest -i $period -p $priority, ${seconds}s" >&2
  cyclictest -m -q -t1 -p "$priority" -i "$period" -D "${seconds}s" \
    -h "$histmax" --histfile="$work/hist" >/dev/null
  read -r fp50 fp99 fmax < <(floor_stats "$work/hist")

  goal() {
    awk -v a="$1" -v b="$fp50" -v c="$2" -v d="$fp99" -v o="$order" -v r="$drift" \
      'BEGIN { if (r < 0) r = -r; print (a <= b + 100 && c <= 1.5 * d && o == 1 && r < 1000) ? "yes" : "no" }'
  }
  ok=$(goal "$op50" "$op99")
  strict=$(goal "$all50" "$all99")
  [ "$ok" = yes ] || verdict=1
  rows+=("$(printf '%-5s %7s %7s %7s  %7s %7s %7s  %7s %7s  %7s %7s %7s  %5s %7s  %-4s %s' "$load" \
    "$fp50" "$fp99" "$fmax" "$op50" "$op99" "$omax" "$all99" "$allmax" "$tick99" "$send99" \
    "$way99" "$([ "$order" = 1 ] && echo ok || echo WRONG)" "$drift" "$ok" "$strict")")
  stop_busy
done

echo
echo "tick period ${period} us (240 BPM), priority $priority, ${seconds}s per run; times in us"
echo "machine: $(nproc) CPUs, load average before $load_before, after $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-5s %7s %7s %7s  %7s %7s %7s  %7s %7s  %7s %7s %7s  %5s %7s  %-4s %s\n' load floor50 \
  floor99 floormax ours50 ours99 oursmax all99 allmax tick99 sent99 wire99 order drift goal strict
for r in "${rows[@]}"; do echo "$r"; done
echo "floor: cyclictest's wake-up lateness at the same period and priority;"
echo "ours: each song message's arrival at the reader against its ideal time (start tick +"
echo "  song tick x period), messages sent on woken ticks (cyclictest too counts a stall once);"
echo "all: every message, those of ticks raised at once to catch up after a stall included;"
echo "tick99: the tick handler's own lateness (all ticks); sent99: handed to the cable against"
echo "  ideal; wire99: arrival against handed to the cable (cable thread, pty, reader)"
echo "drift: wall clock against tick count, last seconds against the first, in us per 10 minutes"
echo "goal: ours p50 <= floor p50 + 100, ours p99 <= 1.5 x floor p99, order ok, |drift| < 1000;"
echo "strict: the same with the all columns"
exit $verdict
