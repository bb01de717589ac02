#!/bin/sh
# The open editor's CPU (bench_editor_cpu) on four pinned cores under xvfb-run with llvmpipe:
# bench/host/editor_cpu.sh BUILD_DIR [CORES] [benchmark options...]
# Builds what it needs in BUILD_DIR (a Release build) and prints every case with its baselines.
set -eu
build=${1:?build folder}
cores=${2:-2-5}
shift $(( $# > 1 ? 2 : 1 ))
cmake --build "$build" --target bench_editor_cpu ostrel_swap_counter -j6 >/dev/null
artefacts="$build/VEXOOstrel15_artefacts/Release"
[ -d "$artefacts" ] || artefacts="$build/VEXOOstrel15_artefacts"
export OSTREL_VST3_BUNDLE="$artefacts/VST3/VEXO Ostrel 15.vst3"
export OSTREL_STANDALONE="$artefacts/Standalone/VEXO Ostrel 15"
export OSTREL_SWAP_COUNTER_LIB="$(cd "$build" && pwd)/tests/host/libostrel_swap_counter.so"
bench=$(find "$build" -type f -name bench_editor_cpu -perm -u+x | head -n 1)
exec taskset -c "$cores" xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" "$@"
