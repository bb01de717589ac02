#!/usr/bin/env bash
# Installs the dependencies, builds and runs every test in one build: the engine, the tests and
# every plug-in format (Standalone, VST2, VST3, LV2) under AddressSanitizer and UBSan, with the host
# checks that load the built VST2, VST3 and LV2 binaries and the editor checks under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
export HOME="$test_home"
# The LV2 step of the build starts the plug-in in JUCE's helper; what it leaves at exit is not ours.
export ASAN_OPTIONS=detect_leaks=0

cmake --preset asan
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build/asan -j"$jobs" --output-on-failure
