#!/usr/bin/env bash
# Makes README's pictures: the main window with doc/examples/JOB.NC in its
# input field, and the result viewer after Start, each cut to its window.
#   tools/readme-pictures.sh [build folder]
# Needs xvfb, xdotool and imagemagick. The program runs from a copy in a
# fixed temporary folder with settings of its own, in Japanese.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
[ -x "$build/app/segmora" ] || { echo "no $build/app/segmora; build first" >&2; exit 1; }
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (xvfb, xdotool, imagemagick)" >&2; exit 1; }
done

work=/tmp/segmora-pictures
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work/run" "$work/out"
cp "$build/app/segmora" "$work/segmora"
cp "$here/doc/examples/JOB.NC" "$work/JOB.NC"
# The window at (10, 10), the output folder chosen.
printf '[Main]\r\nLeft=10\r\nTop=10\r\nChgPath=%s/out/\r\n' "$work" >"$work/segmora.INI"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

cd "$work"
DISPLAY=$display XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb HOME=$work LANG=ja_JP.UTF-8 \
  ./segmora "$work/JOB.NC" >/dev/null 2>&1 &
app=$!
sleep 3
# The windows have no frame under Xvfb: the window is the rectangle the
# program was asked for, found by xdotool.
grab() {
  local id geometry
  id=$(DISPLAY=$display xdotool search --onlyvisible --pid "$app" | tail -n 1)
  geometry=$(DISPLAY=$display xdotool getwindowgeometry --shell "$id")
  eval "$geometry"
  DISPLAY=$display import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}
grab "$here/doc/main-window.png"
# Start (開始), then the viewer.
DISPLAY=$display xdotool mousemove 58 192 click 1
sleep 3
grab "$here/doc/viewer.png"
echo "$here/doc/main-window.png $here/doc/viewer.png"
