#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, the "fuzz" preset) and runs one of them in libFuzzer's fork
# mode with several workers, on a working corpus seeded from fuzz/corpus/.
#
#   scripts/fuzz.sh <preset_text|set_state|shape_edit> [workers] [seconds]
#
# Builds in $OSTREL_FUZZ_BUILD (default build-fuzz) and works in $OSTREL_FUZZ_OUT (default its
# run/ folder): corpus/<target>/ grows there (the checked-in seeds stay as they are); crash-,
# leak-, timeout- and oom- inputs go to artifacts/<target>/ and the log to <target>.log. The run
# goes on past a faulty input; the log's "#N:" lines count the executions of all workers. Replay a
# found input alone for the full report:
#   build-fuzz/fuzz/fuzz_<target> <input>
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:?"target: preset_text, set_state or shape_edit"}
workers=${2:-2}
seconds=${3:-3600}
case "$target" in
    preset_text) seeds=fuzz/corpus/preset_text; extra=() ;;
    set_state) seeds=fuzz/corpus/state; extra=() ;;
    # An input runs at most 8 edits, which take about 100 bytes; bytes past them are never read.
    shape_edit) seeds=fuzz/corpus/shape_edit; extra=(-max_len=256) ;;
    *) echo "unknown target: $target" >&2; exit 2 ;;
esac

build=${OSTREL_FUZZ_BUILD:-build-fuzz}
if [ ! -x "$build/fuzz/fuzz_$target" ]; then
    cmake --preset fuzz -B "$build"
    cmake --build "$build" --target fuzz_targets -j2
fi

out=${OSTREL_FUZZ_OUT:-$build/run}
mkdir -p "$out/corpus/$target" "$out/artifacts/$target" "$out/home"
cp -n "$seeds"/* "$out/corpus/$target/"
# The processor writes its data folder under HOME; the targets' own start-up picks a fresh one.
export HOME="$out/home"
# No allocation stacks (a tenth of a shape edit run goes to recording them); replaying an
# artifact alone gives them.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0}

# One input taking 10 s is a hang: the slowest seen take well under a second.
"$build/fuzz/fuzz_$target" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -timeout=10 -max_total_time="$seconds" -print_final_stats=1 "${extra[@]}" \
    -artifact_prefix="$out/artifacts/$target/" "$out/corpus/$target" 2>&1 | tee -a "$out/$target.log"
