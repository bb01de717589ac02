#!/usr/bin/env bash
# Installs the dependencies, builds the Release plug-ins, installs them where hosts look
# (~/.lv2, ~/.vst, ~/.vst3) and starts the Standalone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

# The LV2 step of the build starts the plug-in once; it must not write into the user's data folder.
build_home=$(mktemp -d)
trap 'rm -rf "$build_home"' EXIT
cmake --preset release -DOSTREL_TESTS=OFF
HOME="$build_home" cmake --build build/release -j"$(nproc)" --target VEXOOstrel15_All

artefacts=build/release/VEXOOstrel15_artefacts/Release
mkdir -p "$HOME/.lv2" "$HOME/.vst" "$HOME/.vst3"
rm -rf "$HOME/.lv2/VEXO Ostrel 15.lv2" "$HOME/.vst3/VEXO Ostrel 15.vst3"
cp -r "$artefacts/LV2/VEXO Ostrel 15.lv2" "$HOME/.lv2/"
cp -r "$artefacts/VST3/VEXO Ostrel 15.vst3" "$HOME/.vst3/"
cp "$artefacts/VST/libVEXO Ostrel 15.so" "$HOME/.vst/"
echo "Installed to $HOME/.lv2, $HOME/.vst and $HOME/.vst3"

standalone="$artefacts/Standalone/VEXO Ostrel 15"
if [ -n "${DISPLAY:-}" ]; then
    exec "$standalone"
else
    echo "No display: starting the Standalone under a virtual X server (xvfb-run)."
    exec xvfb-run -a "$standalone"
fi
