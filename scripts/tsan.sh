#!/usr/bin/env bash
# ThreadSanitizer run (not part of the README's test command): builds everything, JUCE's modules
# included, with -fsanitize=thread in build/tsan and runs the suites whose code crosses threads:
# the engine, the shell (command rings, preset loader, block road), the effects (the capture and
# recorder export workers, the Live Control keyboard thread), the steady-state and preset load
# checks, the VST2 and VST3 host checks, and the editor in a real window while a host's threads run
# blocks, switch presets by MIDI and automate parameters. Any report fails the run.
#   bash scripts/tsan.sh            build and run
#   bash scripts/tsan.sh --no-build run what build/tsan holds
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/tsan
if [ "${1:-}" != "--no-build" ]; then
    bash scripts/deps.sh
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake --preset tsan "${launcher[@]}"
    cmake --build "$build" -j"${OSTREL_TSAN_JOBS:-$(nproc)}" \
        --target test_engine test_shell test_effects test_realtime test_gui ostrel_host_check
fi

test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
export HOME="$test_home"
# halt_on_error: the first report fails its test. The suppressions name JUCE's and the system's
# own internals only (each entry says why).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp ${TSAN_OPTIONS:-}"
ctest --test-dir "$build" -j"${OSTREL_TSAN_TEST_JOBS:-4}" --output-on-failure \
    -R '^(engine\.part|shell\.part|effects\.part|realtime$|PluginHost\.|Gui\.EditorThreads)'
