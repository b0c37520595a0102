#!/usr/bin/env bash
# Builds the stored-file reader's fuzz target with clang-14 and libFuzzer
# (address and undefined-behaviour sanitizers) and runs it.
#   fuzz/run-fuzz.sh [SECONDS] [JOBS]     default 600 seconds, 1 job
# The corpus starts from the stored-file fixtures and grows in build/fuzz/corpus;
# crashes are written to build/fuzz/artifacts.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
out="${BUILD_DIR:-$root/build}/fuzz"
seconds="${1:-600}"
jobs="${2:-1}"
mkdir -p "$out/corpus" "$out/artifacts"
cp -n "$root"/tests/fixtures/stored-files/*.data "$out/corpus/" 2>/dev/null || true

sources=(
  "$here/nrbf_reader_fuzz.cpp"
  "$root/src/engine/nrbf/nrbf_reader.cpp"
  "$root/src/engine/nrbf/nrbf_writer.cpp"
  "$root/src/engine/nrbf/nrbf_graph.cpp"
  "$root/src/engine/nrbf/binary_serializer.cpp"
  "$root/src/engine/nrbf/nrbf_direct_reader.cpp"
  "$root/src/engine/nrbf/nrbf_direct_writer.cpp"
  "$root/src/engine/nrbf/nrbf_plain_types.cpp"
  "$root/src/engine/nrbf/nrbf_layouts.cpp"
  "$root/src/engine/nrbf/nrbf_stream_writer.cpp"
  "$root/src/engine/reflect/type_info.cpp"
  "$root/src/engine/reflect/registry.cpp"
  "$root/src/engine/reflect/json_value.cpp"
  "$root/src/data/stored_file_json.cpp"
)
binary="$out/nrbf_reader_fuzz"
if [ ! -x "$binary" ] || [ -n "$(find "${sources[@]}" -newer "$binary" 2>/dev/null)" ]; then
  clang++-14 -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" "${sources[@]}" -o "$binary"
fi
cd "$out"
exec "$binary" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -rss_limit_mb=2048 -timeout=10 \
  -max_len=65536 -artifact_prefix="$out/artifacts/" "$out/corpus"
