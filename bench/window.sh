#!/usr/bin/env bash
# The window's benchmark. Builds Release with the window in
# build-bench-window/, starts a private Xvfb display and, with window_bench:
#   - divides the main file (BENCH_MB, 100 MB of about 12,000 programs) from
#     the window RUNS times, each run followed by segmora-split on the same
#     file: the time from the click on Start to the viewer's first paint
#     against segmora-split's wall time (the best of each counts); then
#     segmora-split --calls --changes, which also makes the two reports the
#     window makes on every run (shown beside the target, not a target);
#   - divides a file of one drip-feed program (BENCH_LARGE_MB, 1000 MB) from
#     the window 3 times in turn with segmora-split, as the main file, with a
#     10 ms timer noting the longest the window went without answering, and
#     the window's peak memory. The first 1 GB written after the machine sat
#     idle for a few seconds takes up to twice as long, whichever program
#     writes it (on this virtual machine the memory freed is given back to the
#     host meanwhile), and the window's run comes first: the best of 3 counts;
#   - loads that file into the input view as a run does, draws it, goes to
#     its end with Ctrl+End and draws that;
#   - hands the log of a run of BENCH_VIEWER_PROGRAMS programs (1,000,000)
#     to the result viewer as the program does and clicks its order buttons
#     (ascending, descending, standard), each once its order is shown, with
#     the 10 ms timer running throughout, and notes the peak memory.
#
#   bench/window.sh
#
# Environment: BENCH_DIR, BENCH_MB, BENCH_LARGE_MB (0 leaves the large file
#              out), BENCH_RUNS (default 7), as for bench/run.sh;
#              BENCH_VIEWER_PROGRAMS (0 leaves the viewer out).
#
# Targets: the window at most 1.3 x segmora-split on the main file; no wait
# of the event loop longer than 100 ms during the large run; the large input
# opened in the view in under a second and its end drawn at once (under
# 100 ms); the window's peak memory at most the input plus 64 MiB; with the
# viewer's million programs no wait of the event loop longer than 100 ms
# and at most 256 MiB of memory.
# The exit status is 0 whenever the benchmark ran; 1 only when it could not.

set -u -o pipefail
export LC_ALL=C

source "$(dirname "$0")/common.sh"
BUILD="$ROOT/build-bench-window"
MB=${BENCH_MB:-100}
LARGE_MB=${BENCH_LARGE_MB:-1000}
RUNS=${BENCH_RUNS:-7}
VIEWER_PROGRAMS=${BENCH_VIEWER_PROGRAMS:-1000000}

need cmake awk Xvfb
build "$BUILD" "-DSEGMORA_TESTS=OFF -DSEGMORA_BENCH=ON" segmora-split bench_gen window_bench
SPLIT="$BUILD/cli/segmora-split"
GEN="$BUILD/bench/bench_gen"
WINDOW="$BUILD/bench/window_bench"

workdir
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$WORK/out-"* "$WORK/"*.nc "$WORK/segmora.INI" "$WORK/run" "$WORK/window.txt"
    if [ "$OWN_WORK" = 1 ]; then rm -rf "$WORK"; fi
}
trap cleanup EXIT

# A private display, as large as a desktop.
for ((n = 0; n < 50; n++)); do
    display=$((200 + RANDOM % 300))
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X$display" ] || die "Xvfb did not start"
mkdir -p "$WORK/run" && chmod 700 "$WORK/run"
window() {
    DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$WORK/run" "$WINDOW" "$@"
}

echo "== generating main: $MB MB"
"$GEN" "$WORK/main.nc" "$MB" || die "the generator failed"
echo "== main: the window and segmora-split in turn, $RUNS runs"
window divide "$WORK/main.nc" "$WORK" "$SPLIT" "$RUNS" | tee "$WORK/window.txt" ||
    die "window_bench failed"
best_window=$(awk '$1 == "window" && $2 > 0 { if (b == "" || $2 < b) b = $2 } END { print b }' "$WORK/window.txt")
best_cli=$(awk '$1 == "window" && $4 > 0 { if (b == "" || $4 < b) b = $4 } END { print b }' "$WORK/window.txt")
best_reports=$(awk '$1 == "window" && $14 > 0 { if (b == "" || $14 < b) b = $14 } END { print b }' "$WORK/window.txt")
failed_runs=$(awk '$1 == "window" && ($2 < 0 || $4 < 0)' "$WORK/window.txt" | wc -l)
main_stall=$(awk '$1 == "window" { if ($6 > b) b = $6 } END { print b + 0 }' "$WORK/window.txt")
rm -f "$WORK/main.nc"

if [ "$LARGE_MB" != 0 ]; then
    echo "== generating single: $LARGE_MB MB, one program"
    "$GEN" --single "$WORK/single.nc" "$LARGE_MB" || die "the generator failed"
    large_bytes=$(stat -c %s "$WORK/single.nc")
    echo "== single: the window and segmora-split in turn, 3 runs"
    window divide "$WORK/single.nc" "$WORK" "$SPLIT" 3 | tee "$WORK/window.txt" ||
        die "window_bench failed"
    large_window=$(awk '$1 == "window" && $2 > 0 { if (b == "" || $2 < b) b = $2 } END { print b }' "$WORK/window.txt")
    large_cli=$(awk '$1 == "window" && $4 > 0 { if (b == "" || $4 < b) b = $4 } END { print b }' "$WORK/window.txt")
    large_failed=$(awk '$1 == "window" && ($2 < 0 || $4 < 0)' "$WORK/window.txt" | wc -l)
    large_stall=$(awk '$1 == "window" { if ($6 > b) b = $6 } END { print b + 0 }' "$WORK/window.txt")
    large_rss=$(awk '$1 == "rss" { print $2 }' "$WORK/window.txt")
    echo "== single: opened in the input view"
    window view "$WORK/single.nc" "$WORK" | tee "$WORK/window.txt" || die "window_bench failed"
    open_ms=$(awk '$1 == "open" { print $2 }' "$WORK/window.txt")
    end_ms=$(awk '$1 == "end" { print $2 }' "$WORK/window.txt")
    view_lines=$(awk '$1 == "lines" { print $2 }' "$WORK/window.txt")
    view_rss=$(awk '$1 == "rss" { print $2 }' "$WORK/window.txt")
    file_lines=$(wc -l <"$WORK/single.nc")
    rm -f "$WORK/single.nc"
fi

if [ "$VIEWER_PROGRAMS" != 0 ]; then
    echo "== viewer: the log of $VIEWER_PROGRAMS programs, the order buttons clicked"
    window viewer "$VIEWER_PROGRAMS" "$WORK" | tee "$WORK/window.txt" || die "window_bench failed"
    viewer_stall=$(awk '$1 == "stall" { print $2 }' "$WORK/window.txt")
    viewer_rss=$(awk '$1 == "rss" { print $2 }' "$WORK/window.txt")
fi

echo
echo "== results: $(nproc) cores, best of $RUNS runs"
target() { printf '   %-62s %12s   %s\n' "$1" "$2" "$(verdict "$3")"; }
if [ -n "$best_window" ] && [ -n "$best_cli" ] && [ "$failed_runs" = 0 ]; then
    printf '   main: window %.1f ms (click to viewer), segmora-split %.1f ms\n' "$best_window" "$best_cli"
    ratio=$(calc "$best_window / $best_cli")
    target "main: window / segmora-split (target <= 1.30)" "$(printf '%.2f x' "$ratio")" \
        "$(calc "$ratio <= 1.3")"
    if [ -n "$best_reports" ]; then
        printf '   main: segmora-split --calls --changes %.1f ms, the window %.2f x that\n' \
            "$best_reports" "$(calc "$best_window / $best_reports")"
    fi
    target "main: longest wait of the event loop (target <= 100 ms)" \
        "$(printf '%.1f ms' "$main_stall")" "$(calc "$main_stall <= 100")"
else
    target "main: window / segmora-split (target <= 1.30)" "failed" 0
fi
if [ "$LARGE_MB" != 0 ]; then
    if [ -n "$large_window" ] && [ -n "$large_cli" ] && [ "$large_failed" = 0 ]; then
        printf '   single: window %.1f ms (click to viewer), segmora-split %.1f ms\n' \
            "$large_window" "$large_cli"
        large_ratio=$(calc "$large_window / $large_cli")
        target "single: window / segmora-split (target <= 1.30)" \
            "$(printf '%.2f x' "$large_ratio")" "$(calc "$large_ratio <= 1.3")"
    else
        target "single: window / segmora-split (target <= 1.30)" "failed" 0
    fi
    target "single: longest wait of the event loop (target <= 100 ms)" \
        "$(printf '%.1f ms' "$large_stall")" "$(calc "$large_stall > 0 && $large_stall <= 100")"
    limit_kb=$((large_bytes / 1024 + 64 * 1024))
    target "single: window's peak memory (target <= input + 64 MiB)" \
        "$(printf '%.1f MiB' "$(calc "$large_rss / 1024")")" \
        "$(calc "$large_rss > 0 && $large_rss <= $limit_kb")"
    target "single: opened and drawn in the input view (target < 1 s)" \
        "$(printf '%.1f ms' "$open_ms")" "$(calc "$open_ms < 1000")"
    target "single: its end drawn after Ctrl+End (target < 100 ms)" \
        "$(printf '%.1f ms' "$end_ms")" "$(calc "$end_ms < 100")"
    target "single: lines in the view = lines in the file" "$view_lines/$file_lines" \
        "$([ "$view_lines" = "$file_lines" ] && echo 1 || echo 0)"
    target "single: view's peak memory (target <= input + 64 MiB)" \
        "$(printf '%.1f MiB' "$(calc "$view_rss / 1024")")" \
        "$(calc "$view_rss > 0 && $view_rss <= $limit_kb")"
fi
if [ "$VIEWER_PROGRAMS" != 0 ]; then
    target "viewer: longest wait of the event loop (target <= 100 ms)" \
        "$(printf '%.1f ms' "$viewer_stall")" "$(calc "$viewer_stall > 0 && $viewer_stall <= 100")"
    target "viewer: window's peak memory (target <= 256 MiB)" \
        "$(printf '%.1f MiB' "$(calc "$viewer_rss / 1024")")" \
        "$(calc "$viewer_rss > 0 && $viewer_rss <= 256 * 1024")"
fi
exit 0
