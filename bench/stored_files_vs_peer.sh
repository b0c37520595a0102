#!/usr/bin/env bash
# Saving and loading each stored file with 10,000 entries, side by side: the
# platform's serializer (the Mono peer, tests/fixtures/nrbf-peer/Bench.cs) and
# ours (bench_stored_files: serialize, write, read, deserialize, as the peer
# does, in the maps the app keeps them in). Runs the two alternately ROUNDS
# times and prints the medians and their ratio for each file; each ratio goes
# to the table of figures (lib/figures.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib/figures.sh
. "$here/lib/figures.sh"
root="$here/.."
build="${BUILD_DIR:-$root/build}"
peer_dir="$build/bench/nrbf-peer"
src="$root/tests/fixtures/nrbf-peer"
entries="${ENTRIES:-10000}"
reps="${REPS:-20}"
rounds="${ROUNDS:-3}"
goal=50
kinds="scenes:BM_SaveLoadStoredSceneDic states:BM_SaveLoadStateDic dontagain:BM_SaveLoadDontAgain"

what() {  # kind
  printf 'stored-file round trip, %s entries, vs the platform serializer: %s' \
    "$(sed -E ':a;s/([0-9])([0-9]{3})($|,)/\1,\2\3/;ta' <<<"$entries")" "$1"
}
not_measured() {  # why
  for pair in $kinds; do report_figure "$(what "${pair%%:*}")" "not measured ($1)" ">= $goal x" missed; done
}

if ! command -v mcs >/dev/null || ! command -v mono >/dev/null; then
  echo "stored_files_vs_peer: skipped, Mono is not installed (scripts/install-deps)" >&2
  not_measured "Mono missing"
  exit 0
fi
if [ ! -x "$build/bench/bench_stored_files" ]; then
  echo "stored_files_vs_peer: build $build/bench/bench_stored_files first" >&2
  not_measured "bench_stored_files is not built"
  exit 1
fi
mkdir -p "$peer_dir"
if [ ! -f "$peer_dir/Bench.exe" ] || [ "$src/Bench.cs" -nt "$peer_dir/Bench.exe" ] || [ "$src/Types.cs" -nt "$peer_dir/Bench.exe" ]; then
  if ! mcs -target:library -out:"$peer_dir/SkyloftInstaller.dll" "$src/Types.cs" ||
     ! mcs -r:"$peer_dir/SkyloftInstaller.dll" -out:"$peer_dir/Bench.exe" "$src/Bench.cs"; then
    rm -f "$peer_dir/Bench.exe"
    not_measured "the peer did not build"
    exit 1
  fi
fi

# Both sides write their files in the temporary folder, on the same file
# system. Each starts once the disk has written back what the other left
# dirty: otherwise the side that runs second waits, in its own timing, for the
# first one's write-back (the peer's files are overwritten twenty-odd times a
# run). Neither side flushes within its timing.
tmp_dir="${TMPDIR:-/tmp}"
settle() { sync -f "$tmp_dir" 2>/dev/null || sync; }

median() { python3 -c 'import sys, statistics; print("%.3f" % statistics.median(float(x) for x in sys.argv[1:]))' "$@"; }

for pair in $kinds; do
  kind="${pair%%:*}"
  bench="${pair#*:}"
  peer_runs=()
  ours_runs=()
  for ((r = 0; r < rounds; ++r)); do
    settle
    peer_line="$(cd "$peer_dir" && mono Bench.exe "$entries" "$reps" "$kind")"
    peer_runs+=("$(echo "$peer_line" | sed -E 's/.*: ([0-9.]+) ms per round trip.*/\1/')")
    settle
    ours_json="$("$build/bench/bench_stored_files" --benchmark_filter="$bench/$entries\$" \
      --benchmark_min_time=1 --benchmark_format=json 2>/dev/null)"
    ours_runs+=("$(python3 -c '
import json, sys
b = json.loads(sys.stdin.read())["benchmarks"][0]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
print("%.3f" % (b["real_time"] * scale))' <<<"$ours_json")")
  done
  peer_ms="$(median "${peer_runs[@]}")"
  ours_ms="$(median "${ours_runs[@]}")"
  # Prints the comparison, then "measured<TAB>met|missed" for the table; the
  # spread is that of each round's own ratio.
  result="$(python3 -c '
import sys
kind, n, peer, ours, peers, ourss, goal = sys.argv[1:]
ratio = float(peer) / float(ours)
rounds = [float(p) / float(o) for p, o in zip(peers.split(), ourss.split())]
print("%-9s %s entries: peer %s ms (runs %s), ours %s ms (runs %s): %.1f x (goal %s x)" % (
    kind, n, peer, peers, ours, ourss, ratio, goal))
print("%.1f x (peer %s ms, ours %s ms; rounds %.1f-%.1f)\t%s" % (
    ratio, peer, ours, min(rounds), max(rounds), "met" if ratio >= float(goal) else "missed"))' \
    "$kind" "$entries" "$peer_ms" "$ours_ms" "${peer_runs[*]}" "${ours_runs[*]}" "$goal")"
  echo "${result%%$'\n'*}"
  IFS=$'\t' read -r measured verdict <<<"${result#*$'\n'}"
  report_figure "$(what "$kind")" "$measured" ">= $goal x" "$verdict"
done
