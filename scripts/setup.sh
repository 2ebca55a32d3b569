#!/usr/bin/env bash
# Installs the build and test dependencies that are missing. Idempotent.
set -euo pipefail

packages=(g++ cmake ninja-build ccache nlohmann-json3-dev libeigen3-dev libboost-dev libtbb-dev
          libsleef-dev libgtest-dev libgmock-dev libbenchmark-dev python3-dev clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
