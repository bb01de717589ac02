#!/usr/bin/env bash
# Refuses an include of a higher layer: a file of src/<folder>/ may include its own layer's folders
# and those below, never one above. The layers and their order are those of cmake/Layers.txt.
#   bash tools/check_layers.sh [source root]    (exit 1 and one line per upward include)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

layers=()
while IFS= read -r line; do
    [[ -z "${line// /}" || "$line" == \#* ]] && continue
    layers+=("$line")
done <"$root/cmake/Layers.txt"

declare -A rank
for i in "${!layers[@]}"; do
    for folder in ${layers[$i]}; do
        rank[$folder]=$i
    done
done

status=0
cd "$root/src"
for folder in */; do
    folder="${folder%/}"
    if [[ -z "${rank[$folder]+set}" ]]; then
        echo "check_layers: src/$folder/ is in no layer (add it to cmake/Layers.txt)"
        status=1
    fi
done

# Every quoted include whose first path element is a folder of src/ (grep prints file:line:text).
while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    line="${rest%%:*}"
    text="${rest#*:}"
    [[ "$text" =~ \"([^\"]*)\" ]] || continue
    included="${BASH_REMATCH[1]}"
    to="${included%%/*}"
    from="${file%%/*}"
    [[ -n "${rank[$to]+set}" && -n "${rank[$from]+set}" ]] || continue
    if (( rank[$to] < rank[$from] )); then
        echo "check_layers: src/$file:$line includes \"$included\": $to/ is a layer above $from/"
        status=1
    fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[A-Za-z0-9_]+/' --include='*.h' --include='*.cpp' \
             --include='*.hpp' --include='*.inc' --include='*.ipp' . | sed 's@^\./@@')

# An include that climbs out of its folder would pass by the check above: the tree names its
# includes from src/ instead.
while IFS= read -r hit; do
    echo "check_layers: src/${hit%%:*}:$(cut -d: -f2 <<<"$hit") climbs out of its folder; name the include from src/"
    status=1
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*/)?\.\./' --include='*.h' --include='*.cpp' \
             --include='*.hpp' --include='*.inc' --include='*.ipp' . | sed 's@^\./@@')

if (( status == 0 )); then
    echo "check_layers: every include of src/ points to its own layer or one below"
fi
exit "$status"
