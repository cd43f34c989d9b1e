#!/usr/bin/env bash
# cmake --install into a temporary prefix: the programs run from there, the
# application-menu entry, the metainfo and the NC program type are valid, the
# icon and the guide are where the program looks for them, the manual pages
# render without a warning, the bash completions complete. The package
# itself is package_test.sh's.
#
# Usage: install_test.sh BUILD_DIR VERSION
#   VERSION    the project's version, which every part must carry
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix with blank"

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || fail "$1 is missing (Debian package $2)"; }
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need groff groff-base
need man man-db
need update-mime-database shared-mime-info
need xdg-mime xdg-utils
need gio libglib2.0-bin
[ -r /usr/share/bash-completion/bash_completion ] ||
  fail "bash completion is missing (Debian package bash-completion)"
export LC_ALL=C.UTF-8

cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }

for file in bin/segmora bin/segmora-split bin/segmora-join; do
  [ -x "$prefix/$file" ] || fail "$file is not installed as an executable"
done
for size in 16 24 32 48 64 128 256; do
  [ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/segmora.png" ] || fail "icon ${size}x${size}"
done
[ -s "$prefix/share/icons/hicolor/scalable/apps/segmora.svg" ] || fail "scalable icon"
[ -s "$prefix/share/doc/segmora/README.md" ] || fail "README"
[ -s "$prefix/share/segmora/guide/index.html" ] || fail "the user's guide"
[ -s "$prefix/share/segmora/guide/en/index.html" ] || fail "the English user's guide"
grep -q '<html lang="en">' "$prefix/share/segmora/guide/en/index.html" ||
  fail "the English guide is not marked as English"
grep -qx 'Index: /usr/share/doc/segmora/guide/index.html' "$prefix/share/doc-base/segmora" ||
  fail "the guide's doc-base entry"
grep -qx 'Index: /usr/share/doc/segmora/guide/en/index.html' "$prefix/share/doc-base/segmora-en" ||
  fail "the English guide's doc-base entry"
[ "$(readlink "$prefix/share/doc/segmora/guide")" = ../../segmora/guide ] &&
  [ -s "$prefix/share/doc/segmora/guide/index.html" ] || fail "share/doc/segmora/guide"

# segmora-split runs from the prefix, from another folder, and divides a file.
cd "$work"
"$prefix/bin/segmora-split" --help >help.txt || fail "segmora-split --help exit status $?"
grep -q -- '--help' help.txt || fail "segmora-split --help printed no usage"
"$prefix/bin/segmora-split" --version >version.txt || fail "segmora-split --version exit status $?"
[ "$(head -n 1 version.txt)" = "segmora-split (Segmora) $version" ] ||
  fail "segmora-split --version printed: $(cat version.txt)"
printf 'O1000\r\nG0 X1\r\nO2000\r\nG1 Y2\r\n' >JOB.NC
mkdir out
"$prefix/bin/segmora-split" --quiet JOB.NC out/ || fail "segmora-split run exit status $?"
[ "$(cat out/O1000.NC)" = "$(printf 'O1000\r\nG0 X1\r')" ] || fail "O1000.NC: $(od -c out/O1000.NC)"
[ "$(cat out/O2000.NC)" = "$(printf 'O2000\r\nG1 Y2\r')" ] || fail "O2000.NC: $(od -c out/O2000.NC)"
"$prefix/bin/segmora-split" --dry-run JOB.NC out/ >log.txt || fail "segmora-split --dry-run exit status $?"

# segmora-join runs from the prefix too and writes the programs back into one
# file, which splits into the same files again.
"$prefix/bin/segmora-join" --help >join-help.txt || fail "segmora-join --help exit status $?"
grep -q -- '--help' join-help.txt || fail "segmora-join --help printed no usage"
"$prefix/bin/segmora-join" --version >version.txt || fail "segmora-join --version exit status $?"
[ "$(head -n 1 version.txt)" = "segmora-join (Segmora) $version" ] ||
  fail "segmora-join --version printed: $(cat version.txt)"
"$prefix/bin/segmora-join" --percent-head --percent-tail -o TAPE.NC out/O1000.NC out/O2000.NC ||
  fail "segmora-join run exit status $?"
[ "$(cat TAPE.NC)" = "$(printf '%%\r\nO1000\r\nG0 X1\r\nO2000\r\nG1 Y2\r\n%%\r')" ] ||
  fail "TAPE.NC: $(od -c TAPE.NC)"
mkdir again
"$prefix/bin/segmora-split" --quiet TAPE.NC again/ || fail "segmora-split of TAPE.NC exit status $?"
for name in O1000 O2000; do
  cmp -s "out/$name.NC" "again/$name.NC" || fail "again/$name.NC differs from out/$name.NC"
done

# The window program answers --help and --version without a display.
# Its help speaks the locale's language, as the command-line programs' do.
for program in segmora segmora-split segmora-join; do
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL -u LC_MESSAGES -u SEGMORA_LANGUAGE \
    LANG=en_US.UTF-8 "$prefix/bin/$program" --help >segmora-help.txt ||
    fail "$program --help exit status $?"
  grep -q "^Usage: $program " segmora-help.txt || fail "$program --help printed: $(cat segmora-help.txt)"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL -u LC_MESSAGES -u SEGMORA_LANGUAGE \
    LANG=ja_JP.UTF-8 "$prefix/bin/$program" --help >segmora-help.txt ||
    fail "$program --help exit status $?"
  grep -q "^使い方: $program " segmora-help.txt || fail "$program --help printed: $(cat segmora-help.txt)"
done
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/segmora" --version >version.txt ||
  fail "segmora --version exit status $?"
[ "$(head -n 1 version.txt)" = "segmora (Segmora) $version" ] ||
  fail "segmora --version printed: $(cat version.txt)"

entry="$prefix/share/applications/org.segmora.segmora.desktop"
[ -s "$entry" ] || fail "no application-menu entry"
desktop-file-validate "$entry" || fail "desktop-file-validate refused $entry"
grep -qx 'Exec=segmora %f' "$entry" || fail "Exec of $entry"
grep -qx 'Icon=segmora' "$entry" || fail "Icon of $entry"
# The window's class is the program's file name, not the entry's: this ties
# the two together for the desktop.
grep -qx 'StartupWMClass=segmora' "$entry" || fail "StartupWMClass of $entry"
grep -qx 'MimeType=text/x-nc-program;' "$entry" || fail "MimeType of $entry"
grep -q '^Comment\[ja\]=' "$entry" || fail "no Japanese comment in $entry"
grep -q '^Keywords\[ja\]=' "$entry" || fail "no Japanese keywords in $entry"

# The NC program type, as the desktop sees it once the package's MIME file
# is in a data folder: NC programs by their names and heads, also under
# NetCDF's ".nc" and in upper case; a NetCDF file keeps its own type.
mime="$prefix/share/mime/packages/org.segmora.segmora.xml"
[ -s "$mime" ] || fail "no MIME type file"
mkdir -p "$work/data/mime/packages"
cp "$mime" "$work/data/mime/packages/"
XDG_DATA_HOME="$work/data" update-mime-database "$work/data/mime" >mime.log 2>&1 || { cat mime.log >&2; fail "update-mime-database"; }
[ ! -s mime.log ] || { cat mime.log >&2; fail "update-mime-database warns"; }
mkdir types
printf '%%\r\nO1000\r\nG0 X1\r\n%%\r\n' >types/JOB.NC
printf 'O1000\r\nG0 X1\r\n' >types/part.nc
printf 'O1000\r\n' >types/prog.tap
printf 'O1000\r\n' >types/prog.eia
printf 'O1000\r\n' >types/prog.ncc
printf 'O1000\r\n' >types/prog.nc1
printf 'CDF\001\000\000\000\000' >types/data.nc
# What xdg-mime says of a file as a GNOME desktop resolves it (gio, which
# decides by content where two types share a name), with the system's types.
filetype() {
  XDG_DATA_HOME="$work/data" XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP=GNOME \
    DE=gnome xdg-mime query filetype "$1" 2>&1
}
for file in JOB.NC part.nc prog.tap prog.eia prog.ncc prog.nc1; do
  [ "$(filetype "types/$file")" = text/x-nc-program ] ||
    fail "xdg-mime types $file as $(filetype "types/$file")"
done
[ "$(filetype types/data.nc)" != text/x-nc-program ] || fail "a NetCDF file is typed an NC program"

# The metainfo, with the menu entry it launches and the icons, as a software
# centre reads them; every issue but a pedantic hint fails.
metainfo="$prefix/share/metainfo/org.segmora.segmora.metainfo.xml"
[ -s "$metainfo" ] || fail "no metainfo"
appstreamcli validate-tree --pedantic --no-net --strict "$prefix" >appstream.txt 2>&1 ||
  { cat appstream.txt >&2; fail "appstreamcli refused the installed tree"; }
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
for program in segmora segmora-split segmora-join; do
  grep -q "<binary>$program</binary>" "$metainfo" || fail "the metainfo does not provide $program"
done

# The manual pages, in English (man1) and in Japanese (ja/man1):
# compressed as Debian wants (the bytes of gzip -9n), rendered by man without
# a warning and by groff with all warnings on, the version in their footer.
# The pages of segmora-split and segmora-join have an entry for every option
# of their --help; segmora-split's quotes the log's first and last lines as
# the program prints them (in "" in English, in 「」 in Japanese).
for folder in man1 ja/man1; do
  mkdir -p "$folder"
  for page in segmora segmora-split segmora-join; do
    file="$prefix/share/man/$folder/$page.1.gz"
    [ -s "$file" ] || fail "no manual page $folder/$page.1.gz"
    gzip -dc "$file" >"$folder/$page.1"
    gzip -9n -c "$folder/$page.1" | cmp -s - "$file" ||
      fail "$folder/$page.1.gz is not compressed with gzip -9n"
    groff -k -Tutf8 -ww -z -man "$folder/$page.1" 2>groff.txt || fail "groff failed on $folder/$page.1"
    [ ! -s groff.txt ] || { cat groff.txt >&2; fail "groff warns about $folder/$page.1"; }
    MANWIDTH=80 man --warnings -l "$file" >"$folder/$page.txt" 2>man.txt ||
      fail "man -l $folder/$page.1.gz"
    [ ! -s man.txt ] || { cat man.txt >&2; fail "man warns about $folder/$page.1.gz"; }
    tail -n 1 "$folder/$page.txt" | grep -q "^Segmora $version " ||
      fail "$folder/$page.1 footer: $(tail -n 1 "$folder/$page.txt")"
  done
done
# The Japanese pages are in Japanese: their section headings.
for page in segmora segmora-split segmora-join; do
  grep -qx '説明' "ja/man1/$page.txt" || fail "ja/man1/$page.1 has no section 説明"
done
# The options a program's --help, saved in the file $1, names.
help_options() { grep -oE -- '(^|[ ,])--?[A-Za-z][a-z-]*' "$1" | tr -d ' ,'; }
for section in 'man1:OPTIONS:EXIT STATUS' 'ja/man1:オプション:終了ステータス'; do
  IFS=: read -r folder options status <<<"$section"
  for page in segmora-split:help.txt segmora-join:join-help.txt; do
    sed -n "/^$options\$/,/^$status\$/p" "$folder/${page%:*}.txt" | grep -E '^ {7}-' |
      grep -oE -- '--?[A-Za-z][a-z-]*' >documented.txt
    for option in $(help_options "${page#*:}"); do
      grep -qx -- "$option" documented.txt || fail "$folder/${page%:*}.1 has no entry for $option"
    done
  done
done
for line in "$(head -n 1 log.txt)" "$(sed -n 4p log.txt)"; do
  grep -qF -- "\"$line\"" man1/segmora-split.txt ||
    fail "segmora-split.1 does not quote the log line $line"
  # man breaks Japanese text anywhere, so the page is read as one line, its
  # lines joined without and with a blank.
  for joint in '' ' '; do
    sed 's/^ *//' ja/man1/segmora-split.txt | paste -sd "${joint:-\\0}" | grep -qF -- "「$line」" &&
      continue 2
  done
  fail "ja/man1/segmora-split.1 does not quote the log line $line"
done

# The completions, loaded by bash-completion from the prefix as they would be
# from /usr (and not from the user's own folder): each completes every option
# of its program's --help and, for the arguments, segmora-split's INPUT a file
# and OUTPUT_FOLDER a folder, segmora-join's OUTPUT and INPUTs files. Prints
# the candidates for a command line; its first word names the program.
completions() {
  XDG_DATA_DIRS="$prefix/share" BASH_COMPLETION_USER_DIR="$work/none" \
    bash --norc --noprofile -s -- "$1" <<'EOF'
source /usr/share/bash-completion/bash_completion
read -ra COMP_WORDS <<<"$1"
program=${COMP_WORDS[0]}
_completion_loader "$program"
function=$(complete -p "$program" 2>/dev/null | sed -nE 's/.* -F ([^ ]+) .*/\1/p')
[ -n "$function" ] || { echo "(bash-completion loaded no completion for $program)"; exit; }
COMP_LINE=$1 COMP_POINT=${#1}
[[ $1 == *' ' ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMPREPLY=()
"$function" "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}" | sort
EOF
}
for program in segmora-split:help.txt segmora-join:join-help.txt; do
  [ -s "$prefix/share/bash-completion/completions/${program%:*}" ] ||
    fail "no bash completion for ${program%:*}"
  completions "${program%:*} -" >options.txt
  for option in $(help_options "${program#*:}"); do
    grep -qx -- "$option" options.txt ||
      fail "the completion of ${program%:*} does not offer $option: $(cat options.txt)"
  done
  [ "$(completions "${program%:*} --ver")" = "--version" ] ||
    fail "the completion of ${program%:*} --ver"
done
mkdir complete complete/out
touch complete/JOB.NC
cd complete
# Each command line, then the candidates it completes to.
while IFS='|' read -r line expected; do
  [ "$(completions "$line" | paste -sd ' ')" = "$expected" ] ||
    fail "'$line' completes to: $(completions "$line")"
done <<'EOF'
segmora-split --list |JOB.NC out
segmora-split --lead O JOB.NC |out
segmora-join |JOB.NC out
segmora-join --percent-head TAPE.NC |JOB.NC out
segmora-join -o |JOB.NC out
segmora-join --output |JOB.NC out
EOF
cd "$work"

echo "install test passed: $prefix"
