#!/usr/bin/env bash
# The Debian package from the build tree (cpack -G DEB): it holds all that
# cmake --install puts in place, its dependencies are computed, two runs give
# the same bytes (the files dated by SOURCE_DATE_EPOCH, the last commit's
# time), and lintian, with its informational tags shown, reports no error, no
# warning and no hardening tag.
#
# A sanitizer build's package is built and checked but not given to lintian:
# its programs need the sanitizer runtimes, which no distribution ships them
# with, and lintian judges what would be shipped.
#
# Usage: package_test.sh BUILD_DIR VERSION SANITIZED CPACK
#   VERSION    the project's version, which every part must carry
#   SANITIZED  1 for a sanitizer build, else 0
set -euo pipefail
build=$1
version=$2
sanitized=$3
cpack=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || fail "$1 is missing (Debian package $2)"; }
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
[ "$sanitized" = 1 ] || need lintian lintian
export LC_ALL=C.UTF-8
unset SOURCE_DATE_EPOCH # the build's own time must do

# The Debian package, from the build tree, written outside it.
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >cpack.log 2>&1 ||
  { cat cpack.log >&2; fail "cpack -G DEB"; }
deb="$work/package/segmora_${version}_$(dpkg --print-architecture).deb"
[ -s "$deb" ] || { ls "$work/package" >&2; fail "no package $deb"; }
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *"libqt6widgets6 (>= "* && $depends == *qt6-qpa-plugins* ]] ||
  fail "Depends not computed from the programs: $depends"
dpkg-deb -c "$deb" | awk '{ print $NF }' >contents.txt
for file in bin/segmora bin/segmora-split bin/segmora-join share/man/man1/segmora.1.gz \
  share/man/man1/segmora-split.1.gz share/man/man1/segmora-join.1.gz \
  share/man/ja/man1/segmora.1.gz share/man/ja/man1/segmora-split.1.gz \
  share/man/ja/man1/segmora-join.1.gz \
  share/metainfo/org.segmora.segmora.metainfo.xml share/applications/org.segmora.segmora.desktop \
  share/bash-completion/completions/segmora-split share/bash-completion/completions/segmora-join \
  share/doc/segmora/copyright share/doc/segmora/changelog.gz; do
  grep -qx "./usr/$file" contents.txt || fail "the package lacks /usr/$file"
done
mkdir unpacked
dpkg-deb -x "$deb" unpacked
doc=unpacked/usr/share/doc/segmora
[ "$(head -n 1 "$doc/copyright")" = \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "the copyright file is not in Debian's machine-readable format"
grep -qx 'License: GPL-3+' "$doc/copyright" || fail "the copyright file names no GPL-3+"
gzip -dc "$doc/changelog.gz" >changelog
[ "$(head -n 1 changelog)" = "segmora ($version) unstable; urgency=medium" ] ||
  fail "changelog entry: $(head -n 1 changelog)"
grep -q "^ -- $(dpkg-deb -f "$deb" Maintainer)  " changelog || fail "changelog signature: $(tail -n 1 changelog)"

# An override must say why: every one follows a comment.
overrides=unpacked/usr/share/lintian/overrides/segmora
if [ -e "$overrides" ]; then
  awk '/^#/ { why = 1; next } /^[[:space:]]*$/ { next } !why { exit 1 } { why = 0 }' "$overrides" ||
    fail "a lintian override without a comment saying why"
fi

if [ "$sanitized" = 1 ]; then
  echo "lintian not run: a sanitizer build's package is not one to ship (see the head of this test)"
else
  lintian -I --fail-on error,warning --tag-display-limit 0 "$deb" >lintian.txt 2>&1 ||
    { cat lintian.txt >&2; fail "lintian: errors or warnings"; }
  ! grep -E '^[EW]: ' lintian.txt || fail "lintian: errors or warnings"
  ! grep -E ': hardening-' lintian.txt || fail "lintian: programs built without hardening"
  cat lintian.txt
fi
grep -qx './usr/share/mime/packages/org.segmora.segmora.xml' contents.txt ||
  fail "the package lacks the NC program type"
grep -qx './usr/share/segmora/guide/index.html' contents.txt || fail "the package lacks the guide"
grep -qx './usr/share/segmora/guide/en/index.html' contents.txt ||
  fail "the package lacks the English guide"

# The same build packaged again, a second later, gives the same bytes.
sleep 1
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/again" >cpack.log 2>&1 ||
  { cat cpack.log >&2; fail "the second cpack -G DEB"; }
cmp "$deb" "$work/again/$(basename "$deb")" || fail "two cpack runs gave different packages"
echo "reproducible: two cpack runs gave the same $(stat -c %s "$deb") bytes"
