#!/bin/sh
# The open editor's CPU (bench_editor_cpu) on four pinned cores under xvfb-run with llvmpipe:
# bench/host/editor_cpu.sh BUILD_DIR [CORES] [benchmark options...]
# Builds what it needs in BUILD_DIR (a Release build) and prints every case with its baselines.
# The LV2 case needs jalv and jackd (scripts/deps.sh --bench-editor installs them).
# OSTREL_BUSY_PRESET names a factory preset ("LOAM AUDIO Drum/4x4 Daftness") for the busiest case.
set -eu
build=${1:?build folder}
cores=${2:-2-5}
shift $(( $# > 1 ? 2 : 1 ))
cmake --build "$build" --target bench_editor_cpu ostrel_swap_counter VEXOOstrel15_LV2 -j6 >/dev/null
artefacts="$build/VEXOOstrel15_artefacts/Release"
[ -d "$artefacts" ] || artefacts="$build/VEXOOstrel15_artefacts"
export OSTREL_VST3_BUNDLE="$artefacts/VST3/VEXO Ostrel 15.vst3"
export OSTREL_STANDALONE="$artefacts/Standalone/VEXO Ostrel 15"
export LV2_PATH="$(cd "$artefacts/LV2" 2>/dev/null && pwd || true)"
export OSTREL_LV2_URI="https://vexo-audio.example/plugins/ostrel15"
export OSTREL_SWAP_COUNTER_LIB="$(cd "$build" && pwd)/tests/host/libostrel_swap_counter.so"
# A fresh data folder: INIT, the first start's size, the factory presets installed.
home=$(cd "$build" && pwd)/editor_cpu_home
rm -rf "$home" && mkdir -p "$home"
export HOME="$home"
bench=$(find "$build" -type f -name bench_editor_cpu -perm -u+x | head -n 1)
if [ -n "${OSTREL_BUSY_PRESET:-}" ]; then
    # The factory presets are installed by the plug-in's first start.
    timeout 60 xvfb-run -a -s "-screen 0 1920x1080x24" sh -c "\"$OSTREL_STANDALONE\" & p=\$!; sleep 8; kill \$p" >/dev/null 2>&1 || true
    export OSTREL_BUSY_PRESET="$home/.config/VEXO Audio/VEXO Ostrel 15/Presets/$OSTREL_BUSY_PRESET.txt"
fi
exec taskset -c "$cores" xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" "$@"
