# Sourced by the benchmark scripts: report one figure with its goal for the
# table that bench/run-all prints at the end.
#   report_figure WHAT MEASURED GOAL met|missed
report_figure() {
  printf '%s: %s (goal %s, %s)\n' "$1" "$2" "$3" "$4"
  if [ -n "${BENCH_FIGURES:-}" ]; then
    printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >> "$BENCH_FIGURES"
  fi
}
