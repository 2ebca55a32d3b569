#!/usr/bin/env bash
# Builds the demo and the Python package in Release and runs both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/build_options.sh
build=build/release
cmake -S . -B "$build" "${ziv_configure_options[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$ziv_jobs" --target demo
"$build/examples/demo" "$@"
cmake --build "$build" --parallel "$ziv_jobs" --target quviramodules >/dev/null
echo
echo "Python: Gaussians through quviramodules.Random"
"$build/python/run-python" examples/random_demo.py
