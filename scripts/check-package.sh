#!/usr/bin/env bash
# The package stage of the tests: builds the Debian packages
# (scripts/package.sh) and checks them as Debian's tools do: lintian with no
# error or warning over all of them, the desktop entry and the metainfo
# valid, every manual page rendered without a warning; then, each extracted
# into a scratch root, every package holds exactly its files, no program or
# library carries a RUNPATH, the programs run, examples/ builds and runs
# against libveltrix-dev installed with its dependency, and Debian's python3
# imports the module from python3-veltrix installed with its dependency and
# evaluates a grid.
set -euo pipefail
cd "$(dirname "$0")/.."

log=$(mktemp)
root=$(mktemp -d)
trap 'rm -rf "$log" "$root"' EXIT

scripts/package.sh | tee "$log"
mapfile -t packages < <(grep -E '\.d?deb$' "$log")
changes=$(find build/package -maxdepth 1 -name '*.changes' -print -quit)
version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
id=org.example.Veltrix
failed=0
check() {  # check WHAT COMMAND...: runs COMMAND, and reports WHAT if it fails
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failed=1; fi
}
silent() {  # passes when COMMAND succeeds and prints nothing
  local out
  out=$("$@" 2>&1) && [ -z "$out" ] || { printf '%s\n' "$out" >&2; return 1; }
}
same() {  # same EXPECTED COMMAND...: passes when COMMAND prints EXPECTED
  local expected=$1 out
  shift
  out=$("$@" 2>&1) && [ "$out" = "$expected" ] ||
    { printf 'expected: %s\ngot: %s\n' "$expected" "$out" >&2; return 1; }
}
man_quiet() {  # every page renders with no groff warning
  local page
  for page in "$@"; do
    silent sh -c 'MANWIDTH=80 man --warnings -l "$1" >/dev/null' sh "$page" || return 1
  done
}
files_of() {  # the files of an extracted package, as find lists them
  (cd "$1" && find . ! -type d | LC_ALL=C sort)
}
no_runpath() {  # no ELF file under DIR has a RUNPATH or an RPATH
  local file bad=0
  while IFS= read -r -d '' file; do
    if readelf -d "$file" 2>/dev/null | grep -qE '\((RUNPATH|RPATH)\)'; then
      echo "$file: $(readelf -d "$file" | grep -E 'RUNPATH|RPATH')" >&2
      bad=1
    fi
  done < <(find "$1" -type f -print0)
  return "$bad"
}
depends_on() {  # depends_on PACKAGE FIELD NAME...: each NAME is among the FIELD of PACKAGE
  local field name
  field=$(dpkg-deb -f "${deb[$1]}" "$2" | tr ',' '\n' | sed 's/^ *//; s/ .*//')
  for name in "${@:3}"; do
    grep -qx "$name" <<<"$field" || { echo "$1 $2: no $name in: $field" >&2; return 1; }
  done
}
debug_files() {  # a debug package holds one .debug file per ELF file of its package
  # (and what dwz shares among them)
  local debug=$1 of=$2 elves=0 file
  while IFS= read -r -d '' file; do
    if head -c 4 "$file" | grep -q 'ELF'; then elves=$((elves + 1)); fi
  done < <(find "$of" -type f -print0)
  [ "$(find "$debug/usr/lib/debug/.build-id" -name '*.debug' | wc -l)" -eq "$elves" ] &&
    [ -z "$(cd "$debug" && find . ! -type d ! -path './usr/lib/debug/.build-id/*' \
              ! -path './usr/lib/debug/.dwz/*' ! -path "./usr/share/doc/*")" ]
}

# The files each package holds; a package added to debian/control gets its
# list here. A lintian warning that must stay is overridden in the package,
# with its reason; none is at present.
declare -A expected
expected[veltrix]="./usr/bin/veltrix
./usr/bin/veltrix-cli
./usr/lib/$multiarch/veltrix/veltrix-plot.so
./usr/share/applications/$id.desktop
./usr/share/bash-completion/completions/veltrix-cli
./usr/share/doc/veltrix/changelog.Debian.gz
./usr/share/doc/veltrix/changelog.gz
./usr/share/doc/veltrix/copyright
./usr/share/icons/hicolor/scalable/apps/$id.svg
./usr/share/man/man1/veltrix-cli.1.gz
./usr/share/man/man1/veltrix.1.gz
./usr/share/metainfo/$id.metainfo.xml
./usr/share/veltrix/veltrix.gif"
expected[libveltrix0]="./usr/lib/$multiarch/libveltrix.so.0
./usr/lib/$multiarch/libveltrix.so.$upstream
./usr/share/doc/libveltrix0/changelog.Debian.gz
./usr/share/doc/libveltrix0/changelog.gz
./usr/share/doc/libveltrix0/copyright"
expected[libveltrix-dev]="./usr/include/veltrix/veltrix.h
./usr/include/veltrix/veltrix.hpp
./usr/lib/$multiarch/cmake/Veltrix/VeltrixConfig.cmake
./usr/lib/$multiarch/cmake/Veltrix/VeltrixConfigVersion.cmake
./usr/lib/$multiarch/cmake/Veltrix/VeltrixTargets-none.cmake
./usr/lib/$multiarch/cmake/Veltrix/VeltrixTargets.cmake
./usr/lib/$multiarch/libveltrix.so
./usr/lib/$multiarch/pkgconfig/veltrix.pc
./usr/share/doc/libveltrix-dev/changelog.Debian.gz
./usr/share/doc/libveltrix-dev/changelog.gz
./usr/share/doc/libveltrix-dev/copyright"
expected[python3-veltrix]="./usr/lib/python3/dist-packages/veltrix/__init__.py
./usr/lib/python3/dist-packages/veltrix/_veltrix.$(/usr/bin/python3 -c \
  'import sysconfig; print(sysconfig.get_config_var("SOABI"))').so
./usr/lib/python3/dist-packages/veltrix/dask.py
./usr/share/doc/python3-veltrix/changelog.Debian.gz
./usr/share/doc/python3-veltrix/changelog.gz
./usr/share/doc/python3-veltrix/copyright"

check "lintian: no error or warning" timeout 900 lintian --fail-on error,warning "$changes"

declare -A deb
for package in "${packages[@]}"; do
  name=$(dpkg-deb -f "$package" Package)
  deb[$name]=$package
  dpkg-deb -x "$package" "$root/$name"
done
for name in "${!expected[@]}"; do
  check "the package $name" test -n "${deb[$name]:-}"
  check "the files of $name" same "${expected[$name]}" files_of "$root/$name"
  check "the debug symbols of $name" debug_files "$root/$name-dbgsym" "$root/$name"
done
for name in "${!deb[@]}"; do
  case $name in
    *-dbgsym) ;;
    *) check "$name: a package we check" test -n "${expected[$name]:-}" ;;
  esac
done
check "no RUNPATH in the programs and libraries" no_runpath "$root"
check "copyright: the licence of LICENSE" same "$(sed -n '/^Permission/,$p' LICENSE)" \
  sh -c 'sed -n "/^ Permission/,\$p" "$1" | sed "s/^ //; s/^\.$//"' sh debian/copyright

veltrix=$root/veltrix
check "desktop-file-validate" silent desktop-file-validate "$veltrix/usr/share/applications/$id.desktop"
check "appstreamcli validate --no-net" appstreamcli validate --no-net "$veltrix/usr/share/metainfo/$id.metainfo.xml"
check "man --warnings" man_quiet "$veltrix"/usr/share/man/man1/*.gz
check "the Debian changelog's entry of this version" same "veltrix ($version) unstable; urgency=medium" \
  sh -c 'gzip -dc "$1" | head -n 1' sh "$veltrix/usr/share/doc/veltrix/changelog.Debian.gz"
check "bash completion loads" same "complete -F _veltrix_cli veltrix-cli" \
  bash -c 'source "$1" && complete -p veltrix-cli' bash "$veltrix/usr/share/bash-completion/completions/veltrix-cli"

bin=$veltrix/usr/bin
check "veltrix-cli --version" same "veltrix-cli $upstream" "$bin/veltrix-cli" --version
check "veltrix-cli calculates" same "0.333333" "$bin/veltrix-cli" -d 6 "simpson(x^2, 0, 1, 100, x)"
check "veltrix-cli loads Qt only for a plot, from its plug-in" tests/cli/QtOnlyForPlots.sh "$bin/veltrix-cli"
check "veltrix --version" same "veltrix $upstream" env -u DISPLAY -u WAYLAND_DISPLAY "$bin/veltrix" --version
# The window looks for its picture at ../share/veltrix/ from its own folder.
check "the picture where the window looks" cmp -s data/veltrix.gif "$bin/../share/veltrix/veltrix.gif"
# Qt keeps the path in UTF-16.
check "the window's path to the picture" perl -0777 -ne \
  'exit(index($_, join("", map { "$_\0" } split //, "../share/veltrix/veltrix.gif")) < 0)' "$bin/veltrix"

# veltrix-cli opens libedit itself for a terminal session, so no shlibs
# dependency names it.
check "veltrix depends on libedit2" depends_on veltrix Depends libedit2

# libveltrix-dev with the library it depends on, as apt would install them.
dev=$root/dev
for name in libveltrix0 libveltrix-dev; do dpkg-deb -x "${deb[$name]}" "$dev"; done
check "libveltrix-dev depends on libveltrix0 of this version" same "libveltrix0 (= $version)" \
  dpkg-deb -f "${deb[libveltrix-dev]}" Depends
check "examples/ against the installed libveltrix-dev" scripts/check-examples.sh "$dev" /usr

# python3-veltrix with the library it depends on, as apt would install
# them, imported by Debian's python3 from there and nowhere else.
py=$root/py
for name in libveltrix0 python3-veltrix; do dpkg-deb -x "${deb[$name]}" "$py"; done
check "python3-veltrix depends on libveltrix0, python3-numpy and python3" \
  depends_on python3-veltrix Depends libveltrix0 python3-numpy python3
check "python3-veltrix suggests python3-dask and python3-distributed" \
  depends_on python3-veltrix Suggests python3-dask python3-distributed
check "python3-veltrix imports and evaluates a grid" same \
  "$py/usr/lib/python3/dist-packages/veltrix/__init__.py $upstream [[1, 1, 4], [0, 0, 4]]" \
  env -i PATH=/usr/bin:/bin PYTHONPATH="$py/usr/lib/python3/dist-packages" \
  LD_LIBRARY_PATH="$py/usr/lib/$multiarch" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c '
import numpy, veltrix
e = veltrix.Expression("1/x + y", letters="xy")
r = e.evaluate(numpy.array([[0.0], [2.0]]), [1, 2, float("nan")])
print(veltrix.__file__, veltrix.__version__, r.status.tolist())'

[ "$failed" -eq 0 ] || { echo "The packages failed a check" >&2; exit 1; }
echo "The packages passed every check: ${packages[*]}"
