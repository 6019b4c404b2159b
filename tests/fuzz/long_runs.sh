#!/bin/sh
# Runs every fuzz target for RUNS executions, PARALLEL targets at a time (niced), each on its own
# corpus in build/fuzz/long/corpus/<target>, seeded from tests/fuzz/corpus. WORKERS (from the
# environment, default 1) processes share each target's corpus and its RUNS between them.
# Logs: build/fuzz/long/logs/<target>/fuzz-<n>.log, one per process; crash inputs:
# build/fuzz/artifacts. Prints, per target, executions (all processes), exec/s (all processes
# together), cov, ft, corpus and seconds; exits non-zero when any failed.
# Usage: [WORKERS=N] tests/fuzz/long_runs.sh RUNS [PARALLEL] [TARGET...]
set -eu
runs=${1:?usage: [WORKERS=N] long_runs.sh RUNS [PARALLEL] [TARGET...]}
parallel=${2:-6}
workers=${WORKERS:-1}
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
    mkdir -p "$long/corpus/$target" "$long/logs/$target"
    rm -f "$long/logs/$target"/*.log "$long/logs/$target.log"
    cp -n "$root/tests/fuzz/corpus/$target"/* "$long/corpus/$target/" 2>/dev/null || true
done

# xargs keeps PARALLEL of these going: one target's run, timed. One process runs with a fixed
# seed; several each take their share of the runs and a seed of their own (libFuzzer's -jobs),
# writing fuzz-<n>.log in the target's log directory.
for target in $targets; do
    echo "$target"
done | xargs -P "$parallel" -I TARGET sh -c '
    root=$1 build=$2 runs=$3 workers=$4 target=$5
    . "$root/tests/fuzz/fuzz_targets.sh"
    dict=$(fuzz_dictionary_option "$target")
    logs=$build/long/logs/$target
    start=$(date +%s)
    set -- "$build/tests/fuzz/$target" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$target-" $dict "$build/long/corpus/$target"
    if [ "$workers" -gt 1 ]; then
        (cd "$logs" && nice "$@" -runs=$(((runs + workers - 1) / workers)) -jobs="$workers" -workers="$workers" \
            >/dev/null 2>&1) || true
    else
        nice "$@" -runs="$runs" -seed=1 >"$logs/fuzz-0.log" 2>&1 || true
    fi
    echo "$(($(date +%s) - start))" >"$logs/seconds"
' sh "$root" "$build" "$runs" "$workers" TARGET

status=0
for target in $targets; do
    logs=$long/logs/$target
    # The final stats of every process: executions add up, and so do the rates of processes
    # that ran side by side.
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs"/*.log | awk '{s += $1} END {print s + 0}')
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$logs"/*.log | awk '{s += $1} END {print s + 0}')
    finished=$(grep -l '^stat::number_of_executed_units' "$logs"/*.log 2>/dev/null | wc -l)
    cov=$(grep -h -o -E '^#[0-9]+.*cov: [0-9]+' "$logs"/*.log | grep -o -E 'cov: [0-9]+$' | sort -k2 -n | tail -1)
    ft=$(grep -h -o -E '^#[0-9]+.*ft: [0-9]+' "$logs"/*.log | grep -o -E 'ft: [0-9]+$' | sort -k2 -n | tail -1)
    echo "$target: $executions executions, $rate exec/s, $cov, $ft," \
        "corpus $(ls "$long/corpus/$target" | wc -l) files, $(cat "$logs/seconds") s," \
        "$finished of $workers processes finished"
    if grep -q -E 'ERROR: |FUZZ CHECK FAILED|runtime error' "$logs"/*.log; then
        status=1
        echo "$target: failure, see $logs and $build/artifacts"
    fi
done
exit $status
