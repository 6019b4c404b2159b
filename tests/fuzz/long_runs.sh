#!/bin/sh
# Runs every fuzz target for RUNS executions (one process each, PARALLEL at a time, niced),
# each on its own corpus in build/fuzz/long/corpus/<target>, seeded from tests/fuzz/corpus.
# Logs: build/fuzz/long/logs/<target>.log; crash inputs: build/fuzz/artifacts. Prints, per
# target, executions, exec/s, cov, ft, corpus and seconds; exits non-zero when any failed.
# Usage: tests/fuzz/long_runs.sh RUNS [PARALLEL] [TARGET...]
set -eu
runs=${1:?usage: long_runs.sh RUNS [PARALLEL] [TARGET...]}
parallel=${2:-6}
shift $(($# < 2 ? $# : 2))
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
. "$root/tests/fuzz/fuzz_targets.sh"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

build=$root/build/fuzz
long=$build/long
mkdir -p "$long/logs" "$build/artifacts"
targets=${*:-$(fuzz_targets)}
for target in $targets; do
    mkdir -p "$long/corpus/$target"
    cp -n "$root/tests/fuzz/corpus/$target"/* "$long/corpus/$target/" 2>/dev/null || true
done

# xargs keeps PARALLEL of these going: one target's run, timed, its log closed by the seconds.
for target in $targets; do
    echo "$target"
done | xargs -P "$parallel" -I TARGET sh -c '
    root=$1 build=$2 runs=$3 target=$4
    . "$root/tests/fuzz/fuzz_targets.sh"
    dict=$(fuzz_dictionary_option "$target")
    start=$(date +%s)
    nice "$build/tests/fuzz/$target" -runs="$runs" -seed=1 -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$target-" $dict "$build/long/corpus/$target" \
        >"$build/long/logs/$target.log" 2>&1 || true
    echo "seconds: $(($(date +%s) - start))" >>"$build/long/logs/$target.log"
' sh "$root" "$build" "$runs" TARGET

status=0
for target in $targets; do
    log=$long/logs/$target.log
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    echo "$target: $(sed -n 's/^stat::number_of_executed_units: *//p' "$log") executions," \
        "$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log") exec/s," \
        "$(echo "$last" | grep -o 'cov: [0-9]*'), $(echo "$last" | grep -o 'ft: [0-9]*')," \
        "corpus $(ls "$long/corpus/$target" | wc -l) files, $(sed -n 's/^seconds: //p' "$log") s"
    if grep -q -E 'ERROR: |FUZZ CHECK FAILED|runtime error' "$log"; then
        status=1
        echo "$target: failure, see $log and $build/artifacts"
    fi
done
exit $status
