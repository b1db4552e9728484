#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS]: installs clang when missing, builds the libFuzzer targets into
# build-fuzz/ (or $FUZZ_BUILD_DIR) and runs them one after the other, about 2 x SECONDS in all
# (default 60): each fast target for two thirds of SECONDS, each target with the dearer checks
# beside it for one third. Ends with one line of every target's executions per second.
# Exits non-zero when a target finds anything (crash, sanitizer report, broken invariant,
# hang, leak, memory blow-up); the input is kept under build-fuzz/findings/<target>/ and its
# report is printed again with full allocation stacks. New corpus entries stay in
# build-fuzz/corpus/<target>/; the checked-in seeds (tests/fuzz/corpus/) are only read.
# Replay one input: build-fuzz/tests/fuzz/<target> FILE
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
# target:share of SECONDS in percent. The fast targets find most per second; the checking
# targets beside them (drops, the traffic recorder) cost twice as much per run.
plan=(fuzz_assembler:67 fuzz_assembler_drops:33 fuzz_dispatch:67 fuzz_recorder:33)
targets=("${plan[@]%%:*}")

"$root/scripts/deps.sh" --fuzz
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTELVORA_FUZZ=ON -DBUILD_TESTING=OFF -DTELVORA_BUILD_BENCH=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

# Allocation stacks are left out while fuzzing: Qt is built without frame pointers, so every
# stack through it is a new one and the stack store grows without end. A smaller quarantine
# and no fill of new blocks make allocations, most of a run's time, about half as dear.
fast_asan=malloc_context_size=0:quarantine_size_mb=16:max_malloc_fill_size=0
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# Room for a frame past the assembler's bound (1024) and the reply after it; longer inputs
# add nothing new and slow every run down.
max_len=1280

failed=0
summary=()
for entry in "${plan[@]}"; do
    target=${entry%%:*}
    share=${entry##*:}
    run_seconds=$(( (seconds * share + 50) / 100 ))
    [ "$run_seconds" -ge 1 ] || run_seconds=1
    bin=$build/tests/fuzz/$target
    work=$build/corpus/$target
    findings=$build/findings/$target
    log=$build/logs/$target.log
    mkdir -p "$work" "$findings" "$(dirname "$log")"
    touch "$log.start"
    echo "== $target: ${run_seconds} s"
    status=0
    TIMEFORMAT='%U %S'
    { time ASAN_OPTIONS=${ASAN_OPTIONS:-$fast_asan} "$bin" \
        -max_total_time="$run_seconds" -max_len=$max_len -timeout=10 -print_final_stats=1 \
        -dict="$root/tests/fuzz/replies.dict" -artifact_prefix="$findings/" \
        "$work" "$root/tests/fuzz/corpus" >"$log" 2>&1 || status=$?; } 2>"$log.cpu"
    grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(average_exec_per_sec|peak_rss_mb)' "$log" || true
    # Per second of CPU time: the wall clock figure above drops when other work shares the cores.
    per_cpu=$(awk -v runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")" \
        '$1 + $2 > 0 && runs > 0 { printf "%.0f", runs / ($1 + $2) }' "$log.cpu")
    [ -z "$per_cpu" ] || echo "$per_cpu runs per CPU second"
    exec_s=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    summary+=("$target ${exec_s:-?} (${per_cpu:-?} per CPU s)")
    if [ "$status" -ne 0 ]; then
        failed=1
        echo "!! $target found something (exit $status); log: $log"
        grep -E -A40 '^==[0-9]+==ERROR|invariant broken|runtime error|ERROR: libFuzzer' "$log" | head -60 || true
        find "$findings" -type f -newer "$log.start" | while read -r input; do
            echo "!! input: $input; again with allocation stacks:"
            "$bin" -timeout=10 "$input" 2>&1 | tail -60 || true
        done
    fi
done
# Every target's executions per second (wall clock, as libFuzzer counts them) in one line.
(IFS=';' && echo "exec/s: ${summary[*]}" | sed 's/;/; /g')
exit "$failed"
