#!/usr/bin/env bash
# Builds the document loader's libFuzzer target with clang and runs it for a bounded time.
# Usage: scripts/fuzz.sh [seconds]   (default 60)
# The corpus grows in build-fuzz/corpus from the seeds in tests/fuzz/corpus; an input that
# crashes or breaks a save's round trip is written to build-fuzz/crashes/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang libclang-rt-14-dev
seconds="${1:-60}"

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUELT_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target FuzzDocumentLoad

mkdir -p build-fuzz/corpus build-fuzz/crashes
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
build-fuzz/tests/fuzz/FuzzDocumentLoad \
  -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -max_len=65536 \
  -dict=tests/fuzz/xml.dict -artifact_prefix=build-fuzz/crashes/ -print_final_stats=1 \
  build-fuzz/corpus tests/fuzz/corpus
