# What the timing scripts share: a scratch folder, the busy loops of the
# loaded runs, and the cyclictest histogram's percentiles. Sourced.
histmax=100000
work=$(mktemp -d)
busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy=()
}
trap 'stop_busy; rm -rf "$work"' EXIT

# p50 p99 max in us from a cyclictest histogram file (one line per us).
floor_stats() {
  awk -v H="$histmax" '
    /^# Max Latencies:/ { max = $4 + 0 }
    /^# Histogram Overflows:/ { over = $4 + 0 }
    /^[0-9]/ { c[$1 + 0] = $2 + 0; n += $2 }
    END {
      n += over; a = 0; p50 = p99 = "";
      for (i = 0; i <= H; i++) {
        a += c[i];
        if (p50 == "" && a >= 0.50 * n) p50 = i;
        if (p99 == "" && a >= 0.99 * n) p99 = i;
      }
      if (p50 == "") p50 = max; if (p99 == "") p99 = max;
      printf "%s %s %s\n", p50, p99, max
    }' "$1"
}
