#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that
# are missing. Sourced by run.sh and test.sh; uses sudo when not root.
set -euo pipefail

segmora_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev
  libgtest-dev
  fonts-ipafont-gothic qt6-translations-l10n
  dbus-daemon
  xvfb xauth
  poppler-utils desktop-file-utils
)
# What only the tests use, installed when the one who sources this sets
# segmora_test_deps=1 (test.sh does, run.sh does not): dpkg-shlibdeps to
# compute the package's dependencies, debhelper to build it from debian/,
# and the tools that judge the package, its manual pages, its metainfo, its
# MIME type (shared-mime-info, xdg-utils and gio, the resolver xdg-mime uses
# for a GNOME desktop) and its bash completion; and a FAT file system in
# user space (mkfs.vfat, fusefat) for the run on a folder that folds case.
if [ "${segmora_test_deps:-0}" = 1 ]; then
  segmora_packages+=(dpkg-dev debhelper lintian man-db groff-base appstream bash-completion
    shared-mime-info xdg-utils libglib2.0-bin dosfstools fusefat)
fi

segmora_install_deps() {
  local missing=() pkg
  for pkg in "${segmora_packages[@]}"; do
    if [ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null)" != "install ok installed" ]; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

segmora_install_deps
