#!/usr/bin/env bash
# One desktop serving many headsets: the fleet command against the stand-in
# adb of the tests with HEADSETS headsets (default 50), each install taking
# INSTALL_SECONDS (default 3), for PACKAGES packages of the demo's content
# (default 4), from a content server on loopback. Reports the run's wall
# time beside the time the installs alone take on one headset (the least a
# run can take when every headset installs at once) and beside the same
# installs one headset after another (what one headset at a time costs),
# and the fleet's CPU time and peak memory.
#
#   bench/fleet.sh
#   HEADSETS=20 INSTALL_SECONDS=5 PACKAGES=10 bench/fleet.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/figures.sh"
build="${BUILD_DIR:-$here/../build}"
headsets="${HEADSETS:-50}"
install_seconds="${INSTALL_SECONDS:-3}"
packages="${PACKAGES:-4}"
exe="$build/skyloft-installer"
adb="$build/tests/stand-in-adb"
content="$build/demo-content"
[ -x "$exe" ] || { echo "build first: $exe is missing" >&2; exit 1; }
[ -x "$adb" ] || { echo "build the tests first: $adb is missing" >&2; exit 1; }
[ -d "$content/server" ] || { echo "build first: $content is missing" >&2; exit 1; }

work="$(mktemp -d /tmp/skyloft-bench-fleet-XXXXXX)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

for i in $(seq -w 1 "$headsets"); do
  mkdir -p "$work/adb/headsets/SKY$i"
  echo com.corvel.skyloft > "$work/adb/headsets/SKY$i/packages"
  echo "$install_seconds" > "$work/adb/headsets/SKY$i/install-seconds"
done
only="$(seq -s, 101 $((100 + packages)))"

"$exe" serve "$content/server" --port 0 > "$work/serve.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  grep -q 'serving .* on http://' "$work/serve.log" 2>/dev/null && break
  sleep 0.05
done
url="$(sed -n 's/.* on \(http:[^ ]*\).*/\1/p' "$work/serve.log" | head -1)"

start=$(date +%s.%N)
STAND_IN_ADB_DEVICE="$work/adb" /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" \
  "$exe" fleet --server "$url" --catalogue "$content/device/catalogue.json" --only "$only" \
  --cache "$work/cache" --data "$work/data" --adb-program "$adb" > "$work/out.txt" 2>&1 || {
  cat "$work/out.txt" >&2
  exit 1
}
end=$(date +%s.%N)
read -r wall user sys rss < "$work/time.txt"
installs=$(cat "$work"/adb/headsets/*/installs.log | wc -l)
expected=$((headsets * packages))
[ "$installs" -eq "$expected" ] || { echo "only $installs of $expected installs happened" >&2; exit 1; }
least=$(echo "$packages * $install_seconds" | bc -l)
serial=$(echo "$headsets * $packages * $install_seconds" | bc -l)
gets=$(grep -c '^GET ' "$work/serve.log" || true)
printf 'fleet: %d headsets x %d packages, %s s per install: %d installs in %.1f s\n' \
  "$headsets" "$packages" "$install_seconds" "$installs" "$wall"
printf '  the installs alone on one headset: %.1f s (the least); one headset after another: %.0f s\n' "$least" "$serial"
printf '  fleet CPU %.1f s user + %.1f s system, peak memory %.1f MiB; %d GETs for %d files\n' \
  "$user" "$sys" "$(echo "$rss / 1024" | bc -l)" "$gets" "$packages"
overhead=$(echo "$wall / $least" | bc -l)
met=missed
if (( $(echo "$overhead < 1.5" | bc -l) )); then met=met; fi
report_figure "fleet of $headsets headsets: wall time over the installs alone" "$(printf '%.2f' "$overhead")x" \
  "below 1.5x" "$met"
