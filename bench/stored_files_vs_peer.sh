#!/usr/bin/env bash
# Saving and loading a 10,000-entry "SceneDic", side by side: the platform's
# serializer (the Mono peer, tests/fixtures/nrbf-peer/Bench.cs) and ours
# (bench_stored_files, BM_SaveLoadSceneDic: serialize, write, read,
# deserialize, as the peer does). Prints both figures and the ratio.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
build="${BUILD_DIR:-$root/build}"
peer_dir="$build/bench/nrbf-peer"
src="$root/tests/fixtures/nrbf-peer"
entries="${ENTRIES:-10000}"
reps="${REPS:-20}"

if ! command -v mcs >/dev/null || ! command -v mono >/dev/null; then
  echo "stored_files_vs_peer: skipped, Mono is not installed (scripts/install-deps)" >&2
  exit 0
fi
mkdir -p "$peer_dir"
if [ ! -f "$peer_dir/Bench.exe" ] || [ "$src/Bench.cs" -nt "$peer_dir/Bench.exe" ]; then
  mcs -target:library -out:"$peer_dir/SkyloftInstaller.dll" "$src/Types.cs"
  mcs -r:"$peer_dir/SkyloftInstaller.dll" -out:"$peer_dir/Bench.exe" "$src/Bench.cs"
fi

peer_line="$(cd "$peer_dir" && mono Bench.exe "$entries" "$reps")"
peer_ms="$(echo "$peer_line" | sed -E 's/.*: ([0-9.]+) ms per round trip.*/\1/')"
ours_json="$("$build/bench/bench_stored_files" --benchmark_filter="BM_SaveLoadSceneDic/$entries\$" \
  --benchmark_min_time=1 --benchmark_format=json 2>/dev/null)"
read -r ours_ms ours_bytes < <(python3 -c '
import json, sys
b = json.loads(sys.stdin.read())["benchmarks"][0]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
print("%.3f %d" % (b["real_time"] * scale, int(b["file_bytes"])))' <<<"$ours_json")

echo "$peer_line"
echo "ours save+load of $entries entries: $ours_ms ms per round trip, file $ours_bytes bytes"
python3 -c "import sys; print('ratio: ours is %.1f times the peer speed (goal: 20)' % (float(sys.argv[1]) / float(sys.argv[2])))" "$peer_ms" "$ours_ms"
