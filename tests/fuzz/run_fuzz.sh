#!/bin/sh
# Builds the fuzz targets and runs each for BUDGET_SECONDS (with WORKERS processes each).
# The growing corpus lives in build/fuzz/corpus/<target>, seeded from tests/fuzz/corpus;
# crash inputs land in build/fuzz/artifacts. Exits non-zero when any target failed.
# Usage: tests/fuzz/run_fuzz.sh BUDGET_SECONDS [WORKERS]
set -eu
budget=${1:?usage: run_fuzz.sh BUDGET_SECONDS [WORKERS]}
workers=${2:-1}
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

build=$root/build/fuzz
status=0
total=0
. "$root/tests/fuzz/fuzz_targets.sh"
for target in $(fuzz_targets); do
    corpus=$build/corpus/$target
    logs=$build/logs/$target
    mkdir -p "$corpus" "$logs" "$build/artifacts"
    rm -f "$logs"/*.log
    dict=$(fuzz_dictionary_option "$target")
    set -- "$build/tests/fuzz/$target" -max_total_time="$budget" -timeout=20 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" $dict \
        "$corpus" "$root/tests/fuzz/corpus/$target"
    if [ "$workers" -gt 1 ]; then
        (cd "$logs" && "$@" -jobs="$workers" -workers="$workers" >/dev/null 2>&1) || status=1
    else
        "$@" >"$logs/fuzz-0.log" 2>&1 || status=1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs"/*.log | awk '{s += $1} END {print s + 0}')
    total=$((total + runs))
    echo "$target: $runs executions, corpus $(ls "$corpus" | wc -l) files"
    if grep -l -E 'ERROR: |FUZZ CHECK FAILED|runtime error' "$logs"/*.log >/dev/null 2>&1; then
        status=1
        echo "$target: failure, see $logs and $build/artifacts"
    fi
done
echo "total: $total executions"
exit $status
