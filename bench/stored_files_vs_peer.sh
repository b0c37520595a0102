#!/usr/bin/env bash
# Saving and loading each stored file with 10,000 entries, side by side: the
# platform's serializer (the Mono peer, tests/fixtures/nrbf-peer/Bench.cs) and
# ours (bench_stored_files: serialize, write, read, deserialize, as the peer
# does, in the maps the app keeps them in). Runs the two alternately ROUNDS
# times and prints the medians and their ratio for each file.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
build="${BUILD_DIR:-$root/build}"
peer_dir="$build/bench/nrbf-peer"
src="$root/tests/fixtures/nrbf-peer"
entries="${ENTRIES:-10000}"
reps="${REPS:-20}"
rounds="${ROUNDS:-3}"
goal=50

if ! command -v mcs >/dev/null || ! command -v mono >/dev/null; then
  echo "stored_files_vs_peer: skipped, Mono is not installed (scripts/install-deps)" >&2
  exit 0
fi
mkdir -p "$peer_dir"
if [ ! -f "$peer_dir/Bench.exe" ] || [ "$src/Bench.cs" -nt "$peer_dir/Bench.exe" ] || [ "$src/Types.cs" -nt "$peer_dir/Bench.exe" ]; then
  mcs -target:library -out:"$peer_dir/SkyloftInstaller.dll" "$src/Types.cs"
  mcs -r:"$peer_dir/SkyloftInstaller.dll" -out:"$peer_dir/Bench.exe" "$src/Bench.cs"
fi

median() { python3 -c 'import sys, statistics; print("%.3f" % statistics.median(float(x) for x in sys.argv[1:]))' "$@"; }

for pair in scenes:BM_SaveLoadStoredSceneDic states:BM_SaveLoadStateDic dontagain:BM_SaveLoadDontAgain; do
  kind="${pair%%:*}"
  bench="${pair#*:}"
  peer_runs=()
  ours_runs=()
  for ((r = 0; r < rounds; ++r)); do
    peer_line="$(cd "$peer_dir" && mono Bench.exe "$entries" "$reps" "$kind")"
    peer_runs+=("$(echo "$peer_line" | sed -E 's/.*: ([0-9.]+) ms per round trip.*/\1/')")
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
  python3 -c '
import sys
kind, n, peer, ours, peers, ourss, goal = sys.argv[1:]
print("%-9s %s entries: peer %s ms (runs %s), ours %s ms (runs %s): %.1f x (goal %s x)" % (
    kind, n, peer, peers, ours, ourss, float(peer) / float(ours), goal))' \
    "$kind" "$entries" "$peer_ms" "$ours_ms" "${peer_runs[*]}" "${ours_runs[*]}" "$goal"
done
