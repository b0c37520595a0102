#!/usr/bin/env bash
# Builds the catalogue readers' fuzz target with clang-14 and libFuzzer
# (address and undefined-behaviour sanitizers) and runs it: the one-pass
# reader must accept nothing the thorough reader refuses and give what it
# gives.
#   fuzz/run-catalogue-fuzz.sh [SECONDS] [JOBS]     default 600 seconds, 1 job
# The corpus starts from fuzz/catalogue-seeds and grows in
# build/fuzz/catalogue-corpus; disagreements are written to build/fuzz/artifacts.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
out="${BUILD_DIR:-$root/build}/fuzz"
seconds="${1:-600}"
jobs="${2:-1}"
mkdir -p "$out/catalogue-corpus" "$out/artifacts"
cp -n "$here"/catalogue-seeds/* "$out/catalogue-corpus/" 2>/dev/null || true

find_source() {  # the file of that name under src/, wherever its folder is
  local found
  found="$(find "$root/src" -name "$1" -print -quit)"
  [ -n "$found" ] || { echo "no $1 under src/" >&2; exit 1; }
  echo "$found"
}
sources=("$here/catalogue_readers_fuzz.cpp")
for name in installer_data.cpp installer_data_stream.cpp walked_index_release.cpp pages_ahead.cpp type_info.cpp registry.cpp json_value.cpp packed_text.cpp; do
  sources+=("$(find_source "$name")")
done
binary="$out/catalogue_readers_fuzz"
if [ ! -x "$binary" ] || [ -n "$(find "${sources[@]}" "$(dirname "$(find_source installer_data.h)")" -newer "$binary" 2>/dev/null)" ]; then
  clang++-14 -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" "${sources[@]}" -lsimdjson -o "$binary"
fi
cd "$out"
exec "$binary" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -rss_limit_mb=2048 -timeout=10 \
  -max_len=4096 -dict="$here/catalogue.dict" -artifact_prefix="$out/artifacts/catalogue-" "$out/catalogue-corpus"
