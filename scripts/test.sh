#!/usr/bin/env bash
# Installs the dependencies, builds and runs every test:
#  - the whole suite, including the VST2 host check, under AddressSanitizer and UBSan;
#  - a Release build for what sanitizers cannot run: the LV2 bundle checks (the LV2 build helper
#    cannot load an instrumented binary) and the steady-state allocation count (it replaces malloc).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
export HOME="$test_home"

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Release -DOSTREL_SANITIZE=ON
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build/asan -j"$jobs" --output-on-failure

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j"$jobs" --target test_realtime ostrel_lv2_host_check
ctest --test-dir build/release -L release -j"$jobs" --output-on-failure
