# What both benchmarks share; sourced by bench/run.sh and bench/window.sh.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

die() {
    echo "bench: $*" >&2
    exit 1
}

# Arithmetic on decimals, with awk (always there, unlike bc).
calc() { awk "BEGIN { print ($1) }"; }
verdict() { if [ "$1" = 1 ]; then echo PASS; else echo FAIL; fi; }

# need TOOL...: stops when one is missing.
need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null ||
            die "$tool is missing (the benchmarks need the packages scripts/deps.sh installs)"
    done
}

# build FOLDER "CMAKE OPTIONS" TARGET...: a Release build of the targets in
# FOLDER, its output in FOLDER/bench-build.log.
build() {
    local folder=$1 options=$2
    shift 2
    local generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    echo "== building (Release, $folder)"
    mkdir -p "$folder" || die "cannot create $folder"
    local log="$folder/bench-build.log"
    # shellcheck disable=SC2086 # the options are words
    cmake -S "$ROOT" -B "$folder" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release $options \
        >"$log" 2>&1 || { tail -40 "$log"; die "configure failed"; }
    cmake --build "$folder" -j2 --target "$@" >>"$log" 2>&1 ||
        { tail -40 "$log"; die "build failed"; }
}

# Sets WORK to BENCH_DIR (kept afterwards) or to a new folder under /tmp
# (removed afterwards: OWN_WORK=1).
workdir() {
    if [ -n "${BENCH_DIR:-}" ]; then
        WORK="$BENCH_DIR"
        mkdir -p "$WORK" || die "cannot create $WORK"
        OWN_WORK=0
    else
        WORK=$(mktemp -d /tmp/segmora-bench.XXXXXX) || die "cannot create a folder under /tmp"
        OWN_WORK=1
    fi
    WORK=$(cd "$WORK" && pwd)
}
