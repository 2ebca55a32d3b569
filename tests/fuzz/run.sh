#!/usr/bin/env bash
# Builds the record-reader fuzzers with clang (libFuzzer, ASan, UBSan) in a build directory of their own
# and runs each for a bounded time on a seed corpus made from the demo inputs and tests/fuzz/seeds.
# Usage: tests/fuzz/run.sh [seconds per fuzzer, default 30]. Exits non-zero on any finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-30}
build=${ZIV_FUZZ_BUILD_DIR:-$root/build/fuzz}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_CXX_COMPILER=clang++-14 \
  -DZIV_SANITIZE=ON -DZIV_BUILD_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" --target json_records_fuzz binary_records_fuzz make_binary_seeds

corpus=$(mktemp -d)
trap 'rm -rf "$corpus" /tmp/ziv_fuzz_*' EXIT
mkdir -p "$corpus/json" "$corpus/binary"
cp "$root"/examples/data/*.json "$root"/tests/fuzz/seeds/*.json "$corpus/json/"
"$build/tests/fuzz/make_binary_seeds" "$corpus/binary" "$corpus"/json/*.json

export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=0:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
findings="$build/fuzz-findings"
mkdir -p "$findings"
for form in json binary; do
  echo "fuzzing the $form readers for ${seconds}s"
  "$build/tests/fuzz/${form}_records_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$form-" "$corpus/$form"
done
echo "fuzzing: no findings"
