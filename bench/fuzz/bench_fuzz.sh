#!/usr/bin/env bash
# bench/fuzz/bench_fuzz.sh [SECONDS]: the fast fuzz targets' executions per second against their
# goals: fuzz_assembler at least 20000, fuzz_dispatch at least 2000.
# Method: each target runs alone for SECONDS (default 30, at least 30 for the figure) on the
# checked-in seeds, with the options scripts/fuzz.sh uses; the figure is executed runs per second
# of the target's CPU time (user + system), which a busy machine changes less than the wall
# clock figure libFuzzer prints (shown beside it). Builds the targets like scripts/fuzz.sh into
# $FUZZ_BUILD_DIR (default build-fuzz). Exit status 3 when a target misses its goal, 1 when one
# finds something.
set -euo pipefail
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
    sed -n '2,9s/^# \{0,1\}//p' "$0"
    exit 0
fi
seconds=${1:-30}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
goals=(fuzz_assembler:20000 fuzz_dispatch:2000)

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTELVORA_FUZZ=ON -DBUILD_TESTING=OFF -DTELVORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${goals[@]%%:*}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
echo "fuzz targets, ${seconds} s each, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for entry in "${goals[@]}"; do
    target=${entry%%:*}
    goal=${entry##*:}
    mkdir -p "$work/$target"
    TIMEFORMAT='%U %S'
    run=0
    { time ASAN_OPTIONS=malloc_context_size=0:quarantine_size_mb=16:max_malloc_fill_size=0 \
        "$build/tests/fuzz/$target" -max_total_time="$seconds" -max_len=1280 -timeout=10 \
        -print_final_stats=1 -dict="$root/tests/fuzz/replies.dict" "$work/$target" "$root/tests/fuzz/corpus" \
        >"$work/$target.log" 2>&1 || run=$?; } 2>"$work/$target.cpu"
    if [ "$run" -ne 0 ]; then
        echo "  $target found something (exit $run)"
        tail -20 "$work/$target.log"
        exit 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
    wall=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/$target.log")
    per_cpu=$(awk -v runs="$runs" '{ printf "%.0f", runs / ($1 + $2) }' "$work/$target.cpu")
    verdict=met
    if [ "$per_cpu" -lt "$goal" ]; then
        verdict=MISSED
        status=3
    fi
    echo "  $target: $per_cpu runs per CPU second ($wall per wall second, $runs runs); goal $goal: $verdict"
done
exit "$status"
