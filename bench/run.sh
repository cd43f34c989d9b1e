#!/usr/bin/env bash
# The splitter benchmark. Builds Release in build-bench/, generates NC files
# outside the repository and times segmora-split on them, side by side with
# bench_baseline (one read, one write per file) and, on the main file, GNU
# csplit cutting it at its program lines; every program runs RUNS times in
# turn and the best run counts (a shared machine's load only ever adds time). Then prints the figures, each against its
# target, and whether the splitter's files are byte for byte the baseline's.
#
#   bench/run.sh
#
# The files:
#   main    BENCH_MB (100) MB of about 12,000 programs (bench_gen)
#   single  BENCH_LARGE_MB (1000) MB of one drip-feed program (bench_gen --single)
#   large   BENCH_LARGE_MB MB of programs, and 1 MB of them, for the time per byte
#
# Environment: BENCH_DIR      working folder (default: a new folder under /tmp,
#                             removed afterwards; a given folder is kept, only
#                             the files made in it are removed)
#              BENCH_MB       the main file's size in megabytes (default 100)
#              BENCH_LARGE_MB the large files' size (default 1000; 0 leaves
#                             them out)
#              BENCH_RUNS     runs of each program (default 5)
#              BENCH_SPLIT    another segmora-split binary to time (default: the
#                             one built here), e.g. to weigh a change to the engine
#
# Targets: on the main file, segmora-split's wall time at most 1.1 x the
# baseline's and below csplit's; its peak memory (max RSS) at most 64 MiB on
# the main file and on the single program; its time per byte on 1 MB and on
# the large file within 20 % of that on the main file, the time of a run on a
# one-line file (starting the process) taken off first.
# The exit status is 0 whenever the benchmark ran, whether or not the targets
# were met (each gets PASS or FAIL); it is 1 only when it could not run.

set -u
export LC_ALL=C

source "$(dirname "$0")/common.sh"
BUILD="$ROOT/build-bench"
MB=${BENCH_MB:-100}
LARGE_MB=${BENCH_LARGE_MB:-1000}
RUNS=${BENCH_RUNS:-5}
RSS_LIMIT_KB=$((64 * 1024))

need cmake csplit awk /usr/bin/time
build "$BUILD" "-DSEGMORA_GUI=OFF -DSEGMORA_TESTS=OFF -DSEGMORA_BENCH=ON" segmora-split bench_gen bench_baseline
SPLIT="${BENCH_SPLIT:-$BUILD/cli/segmora-split}"
GEN="$BUILD/bench/bench_gen"
BASE="$BUILD/bench/bench_baseline"

workdir
cleanup() {
    rm -rf "$WORK/out-"* "$WORK/"*.nc "$WORK/time.txt" "$WORK/stderr.txt"
    if [ "$OWN_WORK" = 1 ]; then rm -rf "$WORK"; fi
}
trap cleanup EXIT

# One timed run of a program: first (outside the timing) removes every
# output folder, so that each run finds the file system as the others do,
# makes its own and flushes earlier writes; then prints "microseconds
# max-rss-kB".
timed() {
    local out=$1
    shift
    rm -rf "$WORK/out-"* && mkdir -p "$out" && sync
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$WORK/time.txt" "$@" >/dev/null 2>"$WORK/stderr.txt"
    local status=$?
    end=$(date +%s%N)
    if [ $status -ne 0 ]; then
        echo "bench: exit status $status from: $*" >&2
        cat "$WORK/stderr.txt" >&2
        return 1
    fi
    if [ -s "$WORK/stderr.txt" ]; then
        echo "bench: $1 wrote to standard error:" >&2
        head -5 "$WORK/stderr.txt" >&2
    fi
    echo "$(((end - start) / 1000)) $(tail -1 "$WORK/time.txt")"
}

# Results by "file program": the best time, the highest peak memory, whether
# a run failed; by file: its size, lines and programs, and the output check.
declare -A best_us peak_kb failed bytes lines programs identical

# Runs each program on a file RUNS times in turn, so that load from elsewhere
# falls on all of them, and compares the last round's files.
#   measure FILE PROGRAM...
measure() {
    local file=$1 input="$WORK/$1.nc"
    shift
    local name result us kb
    for name in "$@"; do
        best_us["$file $name"]=
        peak_kb["$file $name"]=0
        failed["$file $name"]=0
    done
    for ((round = 1; round <= RUNS; round++)); do
        echo "== $file: round $round of $RUNS"
        for name in "$@"; do
            local out="$WORK/out-$file-$name"
            case $name in
            segmora-split) result=$(timed "$out" "$SPLIT" --quiet "$input" "$out") ;;
            csplit) result=$(timed "$out" csplit -s -z -n 6 -f "$out/p" "$input" \
                '/^[[:space:]]*O/' '{*}') ;;
            baseline) result=$(timed "$out" "$BASE" "$input" "$out") ;;
            esac
            if [ $? -ne 0 ] || [ -z "$result" ]; then
                failed["$file $name"]=1
                continue
            fi
            us=${result% *} kb=${result#* }
            printf '   %-14s %8.3f s %9d kB\n' "$name" "$(calc "$us / 1000000")" "$kb"
            if [ -z "${best_us["$file $name"]}" ] || [ "$us" -lt "${best_us["$file $name"]}" ]; then
                best_us["$file $name"]=$us
            fi
            if [ "$kb" -gt "${peak_kb["$file $name"]}" ]; then peak_kb["$file $name"]=$kb; fi
        done
    done
    # The files, made once more, untimed, to be compared.
    local split_out="$WORK/out-$file-check-split" base_out="$WORK/out-$file-check-baseline"
    local count
    rm -rf "$WORK/out-"* && mkdir -p "$split_out" "$base_out"
    if [ "${failed["$file segmora-split"]:-1}" = 1 ] || [ "${failed["$file baseline"]:-1}" = 1 ]; then
        identical[$file]="NOT CHECKED (a run failed)"
    elif ! "$SPLIT" --quiet "$input" "$split_out" >/dev/null 2>&1 ||
        ! "$BASE" "$input" "$base_out" >/dev/null 2>&1; then
        identical[$file]="NOT CHECKED (a run failed)"
    elif count=$(find "$split_out" -type f | wc -l) &&
        diff -r -q "$split_out" "$base_out" >"$WORK/stderr.txt" 2>&1; then
        identical[$file]="yes: files $count, the same names and bytes"
    else
        identical[$file]="NO: $(wc -l <"$WORK/stderr.txt") differences, first: $(head -1 "$WORK/stderr.txt")"
    fi
    echo "   segmora-split's files identical to the baseline's: ${identical[$file]}"
    rm -rf "$WORK/out-"*
}

# Generates a file: generate FILE MEGABYTES [--single]
generate() {
    local file=$1 size=$2 input="$WORK/$1.nc"
    shift 2
    echo "== generating $file: $size MB into $input"
    "$GEN" "$@" "$input" "$size" || die "the generator failed"
    bytes[$file]=$(stat -c %s "$input")
    lines[$file]=$(wc -l <"$input")
    programs[$file]=$(grep -c '^[[:space:]]*O' "$input")
}

generate main "$MB"
measure main segmora-split csplit baseline
rm -f "$WORK/main.nc"
if [ "$LARGE_MB" != 0 ]; then
    generate single "$LARGE_MB" --single
    measure single segmora-split baseline
    rm -f "$WORK/single.nc"
    generate large "$LARGE_MB"
    measure large segmora-split baseline
    rm -f "$WORK/large.nc"
    # The small files take milliseconds: more runs, so that the best is
    # not a chance one.
    SAVED_RUNS=$RUNS
    RUNS=$((RUNS * 10))
    generate small 1
    measure small segmora-split baseline >/dev/null
    # The cost of starting the process and making one file, for the time
    # per byte.
    printf 'O1\r\n' >"$WORK/oneline.nc"
    bytes[oneline]=4
    measure oneline segmora-split baseline >/dev/null
    RUNS=$SAVED_RUNS
fi

seconds() { calc "$1 / 1000000"; }
figure() { # the best time and peak memory of "file program", or "failed"
    if [ "${failed["$1"]:-1}" = 1 ] || [ -z "${best_us["$1"]:-}" ]; then
        printf '%10s %12s' failed -
    else
        printf '%10.3f %12.1f' "$(seconds "${best_us["$1"]}")" "$(calc "${peak_kb["$1"]} / 1024")"
    fi
}
ok() { [ "${failed["$1"]:-1}" = 0 ] && [ -n "${best_us["$1"]:-}" ]; }

echo
echo "== results: best of $RUNS runs; $(nproc) cores"
printf '   %-10s %14s %12s %10s  %-14s %10s %12s\n' file bytes lines programs program \
    "wall (s)" "peak RSS (MB)"
for file in main single large small; do
    [ -n "${bytes[$file]:-}" ] || continue
    first=1
    for name in segmora-split csplit baseline; do
        [ -n "${failed["$file $name"]:-}" ] || continue
        if [ $first = 1 ]; then
            printf '   %-10s %14d %12d %10d  ' "$file" "${bytes[$file]}" "${lines[$file]}" \
                "${programs[$file]}"
        else
            printf '   %-10s %14s %12s %10s  ' "" "" "" ""
        fi
        printf '%-14s %s\n' "$name" "$(figure "$file $name")"
        first=0
    done
done
if ok "oneline segmora-split"; then
    printf '   a one-line file: segmora-split %.1f ms, baseline %.1f ms (starting the process)\n' \
        "$(calc "${best_us[oneline segmora-split]} / 1000")" \
        "$(calc "${best_us[oneline baseline]:-0} / 1000")"
fi

echo
target() { # target LABEL VALUE-TEXT PASSED
    printf '   %-58s %10s   %s\n' "$1" "$2" "$(verdict "$3")"
}
if ok "main segmora-split" && ok "main baseline"; then
    ratio=$(calc "${best_us[main segmora-split]} / ${best_us[main baseline]}")
    target "main: wall time / baseline (target <= 1.10)" "$(printf '%.2f x' "$ratio")" \
        "$(calc "$ratio <= 1.1")"
else
    target "main: wall time / baseline (target <= 1.10)" - 0
fi
if ok "main segmora-split" && ok "main csplit"; then
    ratio=$(calc "${best_us[main segmora-split]} / ${best_us[main csplit]}")
    target "main: wall time / csplit (target < 1.00)" "$(printf '%.2f x' "$ratio")" \
        "$(calc "${best_us[main segmora-split]} < ${best_us[main csplit]}")"
else
    target "main: wall time / csplit (target < 1.00)" - 0
fi
for file in main single; do
    [ -n "${bytes[$file]:-}" ] || continue
    if ok "$file segmora-split"; then
        target "$file: peak RSS (target <= 64 MiB)" \
            "$(printf '%.1f MiB' "$(calc "${peak_kb["$file segmora-split"]} / 1024")")" \
            "$(calc "${peak_kb["$file segmora-split"]} <= $RSS_LIMIT_KB")"
    else
        target "$file: peak RSS (target <= 64 MiB)" - 0
    fi
done
# Time per byte, less the one-line file's time.
per_byte() { calc "(${best_us["$1 segmora-split"]} - ${best_us[oneline segmora-split]}) * 1000 / ${bytes[$1]}"; }
if [ -n "${bytes[large]:-}" ]; then
    if ok "main segmora-split" && ok "oneline segmora-split"; then
        main_ns=$(per_byte main)
        printf '   %-58s %10s\n' "main: time per byte, less the one-line run" \
            "$(printf '%.3f ns' "$main_ns")"
        for file in small large; do
            if ok "$file segmora-split"; then
                ns=$(per_byte "$file")
                target "$file: time per byte / main's (target 0.80 to 1.20)" \
                    "$(printf '%.2f x' "$(calc "$ns / $main_ns")")" \
                    "$(calc "$ns >= 0.8 * $main_ns && $ns <= 1.2 * $main_ns")"
            else
                target "$file: time per byte / main's (target 0.80 to 1.20)" - 0
            fi
        done
    else
        target "time per byte (target within 20 %)" - 0
    fi
fi
for file in main single large small; do
    [ -n "${identical[$file]:-}" ] || continue
    printf '   %-58s %s\n' "$file: output identical to the baseline's" "${identical[$file]}"
done
exit 0
