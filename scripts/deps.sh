#!/usr/bin/env bash
# Installs the Debian packages the build, the plug-in formats and the tests need; with
# --bench-peers also the peer plug-ins of the peer benchmark, with --bench-editor also the LV2 host of
# the editor CPU benchmark (flags may be given together). JACK's headers build the Standalone's JACK
# support; its server runs in the Standalone's JACK test and in the editor CPU benchmark.
set -euo pipefail

packages=(
    cmake g++ make ninja-build pkg-config git
    juce-modules-source
    libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxcomposite-dev libgl-dev libasound2-dev libjack-jackd2-dev jackd2
    fst-dev lv2-dev liblilv-dev lilv-utils
    libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
    xvfb xauth libgl1-mesa-dri imagemagick xdotool
    fonts-inter-variable fonts-liberation fonts-dejavu-extra
    unicode-data locales-all
    clang libclang-rt-14-dev
)
# Peer plug-ins only the peer benchmark hosts (bench/peers): asked for with --bench-peers.
# The LV2 host only the editor CPU benchmark's LV2 case needs: --bench-editor.
for flag in "$@"; do
    case "$flag" in
        --bench-peers) packages+=(lsp-plugins-vst zam-plugins) ;;
        --bench-editor) packages+=(jalv) ;;
        *) echo "unknown option: $flag" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
