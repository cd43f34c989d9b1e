#!/usr/bin/env bash
# Configures the source with the default Unix Makefiles generator, without
# the window and the tests, and builds the documents (compressed manual
# pages and changelog, in folders only this build makes) and segmora-split.
#
# Usage: makefile_test.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake -S "$source" -B "$work/b" -G "Unix Makefiles" -DSEGMORA_GUI=OFF -DSEGMORA_TESTS=OFF \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configure"; }
cmake --build "$work/b" -j 2 --target segmora_documents segmora-split >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "cmake --build with Unix Makefiles"; }
for file in share/man/man1/segmora-split.1.gz share/man/man1/segmora-join.1.gz \
  share/man/ja/man1/segmora-split.1.gz share/man/ja/man1/segmora-join.1.gz \
  share/doc/segmora/changelog.gz; do
  [ -s "$work/b/$file" ] || fail "$file was not made"
  gzip -t "$work/b/$file" || fail "$file is no gzip file"
done
"$work/b/cli/segmora-split" --version | grep -q '^segmora-split (Segmora) ' ||
  fail "the Makefile build's segmora-split does not run"

# A compression that fails names the file it could not make.
if cmake -DINPUT="$source/doc/man/segmora-split.1" -DOUTPUT=/proc/x.gz -DGZIP=gzip \
  -P "$source/cmake/Gzip.cmake" >"$work/gzip.log" 2>&1; then
  fail "Gzip.cmake succeeded writing into /proc"
fi
grep -q '/proc/x.gz' "$work/gzip.log" || { cat "$work/gzip.log" >&2; fail "the message names no output"; }
echo "makefile build passed"
