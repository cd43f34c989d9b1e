#!/usr/bin/env bash
# The package built as Debian builds one: dpkg-buildpackage -us -uc -b on a
# copy of the source (debian/: debhelper, the cmake build system, Debian's
# compiler flags). It holds the programs and the files cpack's package holds,
# and lintian reports no error, no warning and no hardening tag. Exits 77
# (skipped) when debhelper is not installed.
#
# Usage: debhelper_test.sh SOURCE_DIR VERSION
set -euo pipefail
source=$1
version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in dpkg-buildpackage dh lintian; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (Debian packages dpkg-dev, debhelper, lintian)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

# The source as it stands, without build trees: the files git knows and the
# new ones it does not ignore.
mkdir "$work/segmora"
git -C "$source" ls-files -co --exclude-standard -z |
  grep -zv '^build' | tar -C "$source" --null -T - -cf - | tar -C "$work/segmora" -xf -

start=$(date +%s)
(cd "$work/segmora" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b) \
  >"$work/build.log" 2>&1 || { tail -n 60 "$work/build.log" >&2; fail "dpkg-buildpackage"; }
echo "dpkg-buildpackage took $(($(date +%s) - start)) s"

deb="$work/segmora_${version}_$(dpkg --print-architecture).deb"
[ -s "$deb" ] || { ls "$work" >&2; fail "no package $deb"; }
dpkg-deb -c "$deb" | awk '{ print $NF }' >"$work/contents.txt"
for file in bin/segmora bin/segmora-split bin/segmora-join share/man/man1/segmora.1.gz \
  share/man/man1/segmora-split.1.gz share/man/man1/segmora-join.1.gz \
  share/man/ja/man1/segmora.1.gz share/man/ja/man1/segmora-split.1.gz \
  share/man/ja/man1/segmora-join.1.gz \
  share/metainfo/org.segmora.segmora.metainfo.xml share/applications/org.segmora.segmora.desktop \
  share/mime/packages/org.segmora.segmora.xml share/segmora/guide/index.html \
  share/segmora/guide/en/index.html share/doc-base/segmora-en \
  share/doc-base/segmora share/bash-completion/completions/segmora-split \
  share/bash-completion/completions/segmora-join share/doc/segmora/copyright \
  share/doc/segmora/changelog.gz; do
  grep -qx "./usr/$file" "$work/contents.txt" || fail "the package lacks /usr/$file"
done
# dh_compress compresses documents over 4 KiB, as Debian's policy asks.
grep -qxE './usr/share/doc/segmora/README\.md(\.gz)?' "$work/contents.txt" ||
  fail "the package lacks /usr/share/doc/segmora/README.md"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *"libqt6widgets6 (>= "* && $depends == *qt6-qpa-plugins* ]] ||
  fail "Depends: $depends"

lintian -I --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 ||
  { cat "$work/lintian.txt" >&2; fail "lintian: errors or warnings"; }
! grep -E ': hardening-' "$work/lintian.txt" || fail "lintian: programs built without hardening"
cat "$work/lintian.txt"
echo "debhelper package passed"
