#!/usr/bin/env bash
# Downloads a 1 GiB file from a local nginx with our `fetch` and with
# `curl -o`, in alternating runs (the one that goes first swaps each run), and
# reports the ratio of their throughput (curl's time over ours, medians) in
# three ways:
#   null      both write to /dev/null: the cost of taking the bytes in;
#   file+rm   both write a file, and each timed run also deletes the previous
#             1 GiB output first (the disk frees it while the run writes);
#   file      both write a file; the previous output is deleted untimed.
# Also our peak resident memory over every run, and the frame times of our
# loop during the download (median and 99th percentile of each frame's work).
#
#   bench/download.sh                  # 5 runs of each tool in each way
#   RUNS=9 SIZE_MIB=2048 bench/download.sh
#   MODES="null" bench/download.sh     # only some of the ways
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/figures.sh"
build="${BUILD_DIR:-$here/../build}"
runs="${RUNS:-5}"
modes="${MODES:-null file+rm file}"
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
med() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One timed download by `tool` (fetch or curl) in `mode`; prints its seconds.
# fetch's --stats line goes to $work/stats.
timed_run() {
  local tool=$1 mode=$2 target="$work/out.bin" t0 t1
  [ "$mode" = null ] && target=/dev/null
  [ "$mode" = file ] && rm -f "$work/out.bin"
  t0=$(now)
  [ "$mode" = file+rm ] && rm -f "$work/out.bin"
  if [ "$tool" = fetch ]; then
    "$exe" fetch "$url" "$target" --stats >/dev/null 2>"$work/stats"
  else
    /usr/bin/time -f %M -o "$work/curl_rss" curl -s -o "$target" "$url"
  fi
  t1=$(now)
  if [ "$mode" != null ] && ! cmp -s "$work/out.bin" "$work/root/big.bin"; then
    echo "$tool ($mode): the downloaded file differs" >&2
    exit 1
  fi
  awk "BEGIN { print $t1 - $t0 }"
}

results="$work/results"
: > "$results"
for mode in $modes; do
  rm -f "$work/out.bin"
  # Both tools once untimed, so that the file and the page cache are warm.
  timed_run fetch "$mode" >/dev/null
  timed_run curl "$mode" >/dev/null
  for i in $(seq "$runs"); do
    if [ $((i % 2)) -eq 1 ]; then order="fetch curl"; else order="curl fetch"; fi
    for tool in $order; do
      secs=$(timed_run "$tool" "$mode")
      if [ "$tool" = fetch ]; then
        ours=$secs
        stats="$(grep '^frames' "$work/stats")"
      else
        theirs=$secs
        curl_rss=$(awk '{ printf "%.1f", $1 / 1024 }' "$work/curl_rss")
      fi
    done
    median=$(sed -E 's/.*median ([0-9.]+) ms.*/\1/' <<<"$stats")
    p99=$(sed -E 's/.*p99 ([0-9.]+) ms.*/\1/' <<<"$stats")
    rss=$(sed -E 's/.*peak RSS ([0-9.]+) MiB.*/\1/' <<<"$stats")
    printf '%-7s run %d: fetch %.2f s, curl -o %.2f s; %s\n' "$mode" "$i" "$ours" "$theirs" "$stats"
    echo "$mode $ours $theirs $median $p99 $rss $curl_rss" >> "$results"
  done
done
rm -f "$work/out.bin"

# A small file as a user fetches one: the whole command, from its start in a
# new process to its end, beside curl in the same run.
head -c 4096 /dev/urandom > "$work/root/small.bin"
small_runs="${SMALL_RUNS:-15}"
: > "$work/small"
for i in $(seq "$small_runs"); do
  if [ $((i % 2)) -eq 1 ]; then order="fetch curl"; else order="curl fetch"; fi
  for tool in $order; do
    t0=$(now)
    if [ "$tool" = fetch ]; then
      "$exe" fetch "http://127.0.0.1:$port/small.bin" "$work/small.out" >/dev/null 2>&1
    else
      curl -s -o "$work/small.out" "http://127.0.0.1:$port/small.bin"
    fi
    t1=$(now)
    cmp -s "$work/small.out" "$work/root/small.bin" || { echo "$tool: the small file differs" >&2; exit 1; }
    rm -f "$work/small.out"
    awk -v t="$tool" "BEGIN { printf \"%s %.6f\\n\", t, $t1 - $t0 }" >> "$work/small"
  done
done
small_ours=$(awk '$1 == "fetch" { print $2 }' "$work/small" | med)
small_theirs=$(awk '$1 == "curl" { print $2 }' "$work/small" | med)
small_lo=$(awk '$1 == "fetch" { print $2 }' "$work/small" | sort -g | head -1)
small_hi=$(awk '$1 == "fetch" { print $2 }' "$work/small" | sort -g | tail -1)
small_ratio=$(awk -v o="$small_ours" -v t="$small_theirs" 'BEGIN { printf "%.2f", o / t }')
met=$(awk -v r="$small_ratio" 'BEGIN { print (r <= 2) ? "met" : "missed" }')
report_figure "fetch of a 4 KiB file vs curl -o, time of the command" \
  "${small_ratio}x ($(awk -v o="$small_ours" -v l="$small_lo" -v h="$small_hi" -v t="$small_theirs" \
     'BEGIN { printf "%.1f ms, %.1f-%.1f, curl %.1f ms; median of '"$small_runs"'", o * 1000, l * 1000, h * 1000, t * 1000 }'))" \
  "<= 2 x curl" "$met"

echo "download of $size_mib MiB from nginx on loopback, $runs alternating runs of each (medians):"
for mode in $modes; do
  ours=$(awk -v m="$mode" '$1 == m { print $2 }' "$results" | med)
  theirs=$(awk -v m="$mode" '$1 == m { print $3 }' "$results" | med)
  spread=$(awk -v m="$mode" '$1 == m { r = $3 / $2; if (n == 0 || r < lo) lo = r; if (n == 0 || r > hi) hi = r; n++ }
                             END { printf "%.2f-%.2f", lo, hi }' "$results")
  goal=1.00
  [ "$mode" = null ] && goal=0.90
  ratio=$(awk -v o="$ours" -v t="$theirs" 'BEGIN { printf "%.2f", t / o }')
  awk -v m="$mode" -v size="$size_mib" -v o="$ours" -v t="$theirs" 'BEGIN {
    printf "  %-7s fetch %.2f s (%.0f MiB/s), curl %.2f s (%.0f MiB/s)\n", m, o, size / o, t, size / t }'
  case $mode in
    null) what="fetch vs curl -o, 1 GiB to /dev/null" ;;
    file+rm) what="fetch vs curl -o, 1 GiB to a file, delete timed" ;;
    file) what="fetch vs curl -o, 1 GiB to a file, delete untimed" ;;
  esac
  met=$(awk -v r="$ratio" -v g="$goal" 'BEGIN { print (r >= g) ? "met" : "missed" }')
  report_figure "$what" "${ratio}x (runs $spread)" ">= ${goal}x" "$met"
done
peak_rss=$(awk '{ print $6 }' "$results" | sort -g | tail -1)
low_rss=$(awk '{ print $6 }' "$results" | sort -g | head -1)
frame_median=$(awk '{ print $4 }' "$results" | med)
worst_p99=$(awk '{ print $5 }' "$results" | sort -g | tail -1)
curl_peak=$(awk '{ print $7 }' "$results" | sort -g | tail -1)
met=$(awk -v r="$peak_rss" -v c="$curl_peak" 'BEGIN { print (r <= 2 * c) ? "met" : "missed" }')
report_figure "peak RSS of a 1 GiB fetch vs curl -o" "$peak_rss MiB (runs $low_rss-$peak_rss; curl $curl_peak MiB)" \
  "<= 2 x curl" "$met"
awk -v fm="$frame_median" -v p="$worst_p99" 'BEGIN {
  printf "  frame time of fetch: median %.2f ms, p99 %.2f ms worst run (budget %.2f ms)\n", fm, p, 1000 / 72 }'
