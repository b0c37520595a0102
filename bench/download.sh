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
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 1; }

work="$(mktemp -d /tmp/skyloft-bench-download-XXXXXX)"
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/root"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$work/root/big.bin"

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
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
  if curl -s -o /dev/null "http://127.0.0.1:$port/"; then break; fi
  sleep 0.05
done
url="http://127.0.0.1:$port/big.bin"

ours=(); theirs=(); rss=(); frames=()
for i in $(seq "$runs"); do
  rm -f "$work/out.bin"
  /usr/bin/time -f "%e %M" -o "$work/time" "$exe" fetch "$url" "$work/out.bin" --stats >/dev/null 2>"$work/stats"
  cmp -s "$work/out.bin" "$work/root/big.bin" || { echo "run $i: our file differs" >&2; exit 1; }
  read -r secs kib < "$work/time"
  ours+=("$secs"); rss+=("$kib")
  frames+=("$(grep '^frames' "$work/stats")")
  rm -f "$work/out.bin"
  /usr/bin/time -f "%e %M" -o "$work/time" curl -s -o "$work/out.bin" "$url"
  read -r csecs _ < "$work/time"
  theirs+=("$csecs")
  echo "run $i: fetch ${secs} s (peak RSS $((kib / 1024)) MiB), curl -o ${csecs} s; ${frames[-1]}"
done
rm -f "$work/out.bin"

python3 - "$size_mib" "${ours[*]}" "${theirs[*]}" "${rss[*]}" "${frames[@]}" <<'PY'
import re, statistics, sys
size = float(sys.argv[1])
ours = [float(x) for x in sys.argv[2].split()]
theirs = [float(x) for x in sys.argv[3].split()]
rss = [int(x) for x in sys.argv[4].split()]
med = [float(re.search(r"median ([\d.]+)", f).group(1)) for f in sys.argv[5:]]
p99 = [float(re.search(r"p99 ([\d.]+)", f).group(1)) for f in sys.argv[5:]]
o, t = statistics.median(ours), statistics.median(theirs)
print(f"download of {size:.0f} MiB from nginx on loopback, {len(ours)} alternating runs (medians):")
print(f"  fetch  {o:.2f} s  {size / o:.0f} MiB/s")
print(f"  curl   {t:.2f} s  {size / t:.0f} MiB/s")
print(f"  throughput ratio fetch/curl: {t / o:.2f} (goal >= 0.90)")
print(f"  peak RSS of fetch: {max(rss) / 1024:.1f} MiB (goal < 64 MiB)")
print(f"  frame time: median {statistics.median(med):.2f} ms, p99 {max(p99):.2f} ms worst run (budget {1000/72:.2f} ms)")
PY
