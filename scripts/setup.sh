#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Veltrix need,
# and generates the de_DE.UTF-8 locale that the formatting tests switch to.
# Does nothing when every package and the locale are already present.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkgconf
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libxcb1-dev xvfb xauth fonts-dejavu-core
  clang libclang-rt-14-dev
  libmuparser-dev libxbyak-dev libfmt-dev
  nlohmann-json3-dev qt6-svg-dev
  libedit-dev tmux git
  scdoc dpkg-dev debhelper lintian desktop-file-utils appstream man-db
  bc hyperfine
  python3-mpmath locales
  python3-dev pybind11-dev python3-numpy python3-dask python3-distributed python3-numexpr
  python3-pytest dh-python
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  # A fresh machine has stale or empty package lists, so update first.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, for the test that the answer text ignores
# the user's locale. locale -a names it de_DE.utf8.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating the de_DE.UTF-8 locale"
  "${sudo[@]}" sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen ||
    echo 'de_DE.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo[@]}" locale-gen
fi
