#!/usr/bin/env bash
# Downloads a 1 GiB file from a local nginx with our `fetch` and with
# `curl -o`, in alternating runs, and prints the ratio of their throughput,
# our peak resident memory and the frame times of our loop during the
# download (median and 99th percentile of each frame's work).
#
#   bench/download.sh            # 3 runs of each
#   RUNS=5 SIZE_MIB=2048 bench/download.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build}"
runs="${RUNS:-3}"
size_mib="${SIZE_MIB:-1024}"
exe="$build/skyloft-installer"
nginx="$(command -v nginx || echo /usr/sbin/nginx)"
[ -x "$exe" ] || { echo "build first: $exe is missing" >&2; exit 1; }
[ -x "$nginx" ] || { echo "nginx is missing (scripts/install-deps installs nginx-light)" >&2; exit 1; }
command -v curl >/dev/null || { echo "curl is missing (scripts/install-deps installs it)" >&2; exit 1; }

work="$(mktemp -d /tmp/skyloft-bench-download-XXXXXX)"
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/root"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$work/root/big.bin"

# nginx as an ordinary process on a free loopback port: one process, no
# workers that change user, everything under the temporary folder.
start_nginx() {
  local port=$1
  cat > "$work/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log warn;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $work/body;
  proxy_temp_path $work/proxy;
  fastcgi_temp_path $work/fastcgi;
  uwsgi_temp_path $work/uwsgi;
  scgi_temp_path $work/scgi;
  sendfile on;
  server { listen 127.0.0.1:$port; root $work/root; location / { } }
}
CONF
  "$nginx" -p "$work" -e "$work/error.log" -c "$work/nginx.conf" &
  nginx_pid=$!
  for _ in $(seq 100); do
    if curl -s -o /dev/null "http://127.0.0.1:$port/"; then return 0; fi
    kill -0 "$nginx_pid" 2>/dev/null || { nginx_pid=""; return 1; }
    sleep 0.05
  done
  return 1
}
port=""
for _ in $(seq 10); do
  candidate=$((20000 + RANDOM % 40000))
  if (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then continue; fi
  if start_nginx "$candidate"; then port=$candidate; break; fi
done
[ -n "$port" ] || { echo "nginx did not start:" >&2; cat "$work/error.log" >&2; exit 1; }
url="http://127.0.0.1:$port/big.bin"

now() { date +%s.%N; }
results="$work/results"
: > "$results"
for i in $(seq "$runs"); do
  rm -f "$work/out.bin"
  t0=$(now)
  "$exe" fetch "$url" "$work/out.bin" --stats >/dev/null 2>"$work/stats"
  t1=$(now)
  cmp -s "$work/out.bin" "$work/root/big.bin" || { echo "run $i: our file differs" >&2; exit 1; }
  stats="$(grep '^frames' "$work/stats")"
  rm -f "$work/out.bin"
  t2=$(now)
  curl -s -o "$work/out.bin" "$url"
  t3=$(now)
  theirs=$(awk "BEGIN { print $t3 - $t2 }")
  ours=$(awk "BEGIN { print $t1 - $t0 }")
  median=$(sed -E 's/.*median ([0-9.]+) ms.*/\1/' <<<"$stats")
  p99=$(sed -E 's/.*p99 ([0-9.]+) ms.*/\1/' <<<"$stats")
  rss=$(sed -E 's/.*peak RSS ([0-9.]+) MiB.*/\1/' <<<"$stats")
  printf 'run %d: fetch %.2f s, curl -o %.2f s; %s\n' "$i" "$ours" "$theirs" "$stats"
  echo "$ours $theirs $median $p99 $rss" >> "$results"
done
rm -f "$work/out.bin"

med() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ours=$(awk '{ print $1 }' "$results" | med)
theirs=$(awk '{ print $2 }' "$results" | med)
frame_median=$(awk '{ print $3 }' "$results" | med)
worst_p99=$(awk '{ print $4 }' "$results" | sort -g | tail -1)
peak_rss=$(awk '{ print $5 }' "$results" | sort -g | tail -1)
awk -v size="$size_mib" -v o="$ours" -v t="$theirs" -v fm="$frame_median" -v p="$worst_p99" -v r="$peak_rss" \
    -v n="$runs" 'BEGIN {
  printf "download of %d MiB from nginx on loopback, %d alternating runs (medians):\n", size, n
  printf "  fetch  %.2f s  %.0f MiB/s\n", o, size / o
  printf "  curl   %.2f s  %.0f MiB/s\n", t, size / t
  printf "  throughput ratio fetch/curl: %.2f (goal >= 0.90)\n", t / o
  printf "  peak RSS of fetch: %.1f MiB (goal < 64 MiB)\n", r
  printf "  frame time: median %.2f ms, p99 %.2f ms worst run (budget %.2f ms)\n", fm, p, 1000 / 72
}'
