#!/usr/bin/env bash
# The splitter against the streaming floor (bench_floor: the input read in
# 1 MiB pieces, one create, write and close per program) and, on the file of
# one 1 GB program, against cp. Runs alternate (floor, splitter, floor, ...)
# and the medians count, as whole-process wall times; the peak memory is the
# highest seen. Each file is timed on disk (a folder under /tmp) and, when
# /dev/shm is there, on a RAM disk, and once more on one core (taskset -c 0).
#
#   bench/floor.sh
#
# The files: main   BENCH_MB (100) MB of about 12,000 programs
#            tiny   BENCH_TINY (300000 1000000) programs of about 80 bytes each
#            single BENCH_LARGE_MB (1000) MB of one program (0: left out)
#
# Environment: BENCH_RUNS (7) runs of each program, BENCH_SPLIT another
# segmora-split binary to time, BENCH_BUILD a build folder to take the
# programs from as they are, BENCH_DISKS the folders to time in (default
# /tmp and /dev/shm), BENCH_ONE_CORE=0 to leave the one-core runs out.
# Targets: main <= 1.10 x the floor, tiny <= 1.30 x, single <= 1.50 x cp;
# main on two cores < 1.00 x the floor on one; peak memory <= 64 MiB with
# --list at 1,000,000 programs. The output is compared with the floor's.

set -u
export LC_ALL=C

source "$(dirname "$0")/common.sh"
BUILD="$ROOT/build-bench"
MB=${BENCH_MB:-100}
TINY=${BENCH_TINY:-300000 1000000}
LARGE_MB=${BENCH_LARGE_MB:-1000}
RUNS=${BENCH_RUNS:-7}
ONE_CORE=${BENCH_ONE_CORE:-1}
DISKS=${BENCH_DISKS:-/tmp $([ -d /dev/shm ] && echo /dev/shm)}

need cmake awk /usr/bin/time taskset
if [ -n "${BENCH_BUILD:-}" ]; then
    BUILD=$BENCH_BUILD # a build made already
else
    build "$BUILD" "-DSEGMORA_GUI=OFF -DSEGMORA_TESTS=OFF -DSEGMORA_BENCH=ON" segmora-split bench_gen bench_floor
fi
SPLIT="${BENCH_SPLIT:-$BUILD/cli/segmora-split}"
GEN="$BUILD/bench/bench_gen"
FLOOR="$BUILD/bench/bench_floor"

WORKS=()
cleanup() {
    local work
    for work in "${WORKS[@]}"; do rm -rf "$work"; done
}
trap cleanup EXIT

# One timed run: "microseconds max-rss-kB", the output folder made empty first.
timed() {
    local out=$1
    shift
    rm -rf "$out" && mkdir -p "$out" && sync
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$WORK/time.txt" "$@" >/dev/null 2>"$WORK/stderr.txt" ||
        { cat "$WORK/stderr.txt" >&2; die "failed: $*"; }
    end=$(date +%s%N)
    echo "$(((end - start) / 1000)) $(tail -1 "$WORK/time.txt")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# compare LABEL INPUT CORES PROGRAM...: alternating runs; prints the medians
# and each program's median against the first one's.
compare() {
    local label=$1 input=$2 cores=$3
    shift 3
    local names=("$@") name round result
    declare -A times peaks
    for name in "${names[@]}"; do times[$name]= peaks[$name]=0; done
    local pin=()
    [ "$cores" = 1 ] && pin=(taskset -c 0)
    for ((round = 1; round <= RUNS; round++)); do
        for name in "${names[@]}"; do
            local out="$WORK/out-$name"
            case $name in
            floor) result=$(timed "$out" "${pin[@]}" "$FLOOR" "$input" "$out") ;;
            split) result=$(timed "$out" "${pin[@]}" "$SPLIT" --quiet "$input" "$out") ;;
            split-list) result=$(timed "$out" "${pin[@]}" "$SPLIT" --list "$input" "$out") ;;
            cp) result=$(timed "$out" "${pin[@]}" cp "$input" "$out/copy") ;;
            esac
            times[$name]+="${result% *} "
            [ "${result#* }" -gt "${peaks[$name]}" ] && peaks[$name]=${result#* }
        done
    done
    local first=
    for name in "${names[@]}"; do
        local us
        us=$(echo "${times[$name]}" | tr ' ' '\n' | grep . | median)
        [ -n "$first" ] || first=$us
        printf '   %-28s %-10s %8.3f s  %6.2f x  %8.1f MiB\n' "$label" "$name" \
            "$(calc "$us / 1000000")" "$(calc "$us / $first")" "$(calc "${peaks[$name]} / 1024")"
    done
    rm -rf "$WORK/out-"*
}

# The splitter's files against the floor's, once.
check() {
    local input=$1
    rm -rf "$WORK/out-"* && mkdir -p "$WORK/out-a" "$WORK/out-b"
    "$FLOOR" "$input" "$WORK/out-a" && "$SPLIT" --quiet "$input" "$WORK/out-b" &&
        diff -r -q "$WORK/out-a" "$WORK/out-b" >/dev/null &&
        echo "   $(basename "$input"): the same files as the floor's ($(find "$WORK/out-a" -type f | wc -l))" ||
        echo "   $(basename "$input"): NOT the floor's files"
    rm -rf "$WORK/out-"*
}

echo "== medians of $RUNS alternating runs, wall time of the whole process; $(nproc) cores"
for disk in $DISKS; do
    WORK=$(mktemp -d "$disk/segmora-floor.XXXXXX") || die "cannot create a folder in $disk"
    WORKS+=("$WORK")
    fs=$(stat -f -c %T "$WORK")
    "$GEN" "$WORK/main.nc" "$MB" >/dev/null || die "the generator failed"
    check "$WORK/main.nc"
    compare "main $MB MB, $fs" "$WORK/main.nc" 2 floor split
    [ "$ONE_CORE" = 1 ] && compare "main $MB MB, $fs, 1 core" "$WORK/main.nc" 1 floor split
    rm -f "$WORK/main.nc"
    for count in $TINY; do
        "$GEN" --tiny "$WORK/tiny.nc" "$count" >/dev/null || die "the generator failed"
        check "$WORK/tiny.nc"
        compare "tiny $count, $fs" "$WORK/tiny.nc" 2 floor split split-list
        [ "$ONE_CORE" = 1 ] && compare "tiny $count, $fs, 1 core" "$WORK/tiny.nc" 1 floor split
        rm -f "$WORK/tiny.nc"
    done
    if [ "$LARGE_MB" != 0 ]; then
        "$GEN" --single "$WORK/single.nc" "$LARGE_MB" >/dev/null || die "the generator failed"
        compare "single $LARGE_MB MB, $fs" "$WORK/single.nc" 2 cp floor split
        rm -f "$WORK/single.nc"
    fi
    rm -rf "$WORK"
done
exit 0
