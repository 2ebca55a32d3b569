#!/usr/bin/env bash
# Everything CI checks, in order: a sanitizer build (ASan + UBSan) with every test, the record readers
# fuzzed for a bounded time, a Release build with every test again, and the installed package: a program
# outside the build links it through find_package(Zivuzevad) and the Python package imports from it.
# Extra arguments go to both ctest runs. ZIV_FUZZ_SECONDS=0 skips the fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/build_options.sh
root=$PWD

build=build/sanitize
# Line tables are all a sanitizer report needs, and full debug information costs a tenth of the build.
cmake -S . -B "$build" "${ziv_configure_options[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DZIV_SANITIZE=ON >/dev/null
cmake --build "$build" --parallel "$ziv_jobs"
fuzz_seconds=${ZIV_FUZZ_SECONDS:-30}
if [ "$fuzz_seconds" -gt 0 ]; then
  bash tests/fuzz/run.sh "$fuzz_seconds"
fi
ctest --test-dir "$build" --output-on-failure --parallel "$ziv_jobs" "$@"

release=build/release
prefix=$root/build/install
cmake -S . -B "$release" "${ziv_configure_options[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$release" --parallel "$ziv_jobs"
ctest --test-dir "$release" --output-on-failure --parallel "$ziv_jobs" "$@"

# The library alone configures without GoogleTest and Google Benchmark.
cmake -S . -B build/library-only "${ziv_configure_options[@]}" -DCMAKE_BUILD_TYPE=Release -DZIV_BUILD_TESTS=OFF \
  -DZIV_BUILD_BENCHMARKS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null

echo "installing into $prefix and building examples/consumer (the quick start) against it"
rm -rf "$prefix" build/consumer
cmake --install "$release" >/dev/null
cmake -S examples/consumer -B build/consumer "${ziv_configure_options[@]}" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build build/consumer
build/consumer/consumer build/consumer
for program in fit_one_factor simulate_eur_usd cms_spread_option; do
  echo "-- $program"
  "build/consumer/$program"
done
if [ -f "$release/python-interpreter" ]; then
  python=$(cat "$release/python-interpreter")
  site=$(dirname "$(find "$prefix" -type d -name quviramodules | head -n 1)")
  (cd /tmp && PYTHONPATH="$site" "$python" -c "import quviramodules.Random as R; print('installed', R.__name__, 'from', R.__file__)")
fi
echo "all checks passed"
