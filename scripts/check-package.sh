#!/usr/bin/env bash
# The package stage of the tests: builds the Debian package (scripts/package.sh)
# and checks it as Debian's tools do: lintian with no error or warning, the
# desktop entry and the metainfo valid, every manual page rendered without a
# warning; then, extracted into a temporary root, the package holds exactly
# its files, and the programs there run.
set -euo pipefail
cd "$(dirname "$0")/.."

log=$(mktemp)
root=$(mktemp -d)
trap 'rm -rf "$log" "$root"' EXIT

scripts/package.sh | tee "$log"
deb=$(tail -n 1 "$log")
version=$(dpkg-deb -f "$deb" Version)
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

# A lintian warning that must stay is overridden in the package, with its
# reason; none is at present.
check "lintian: no error or warning" timeout 600 lintian --fail-on error,warning "$deb"

dpkg-deb -x "$deb" "$root"
check "the package's files" same "$(cat <<LIST
./usr/bin/veltrix
./usr/bin/veltrix-cli
./usr/share/applications/$id.desktop
./usr/share/bash-completion/completions/veltrix-cli
./usr/share/doc/veltrix/changelog.gz
./usr/share/doc/veltrix/copyright
./usr/share/icons/hicolor/scalable/apps/$id.svg
./usr/share/man/man1/veltrix-cli.1.gz
./usr/share/man/man1/veltrix.1.gz
./usr/share/metainfo/$id.metainfo.xml
./usr/share/veltrix/veltrix.gif
LIST
)" sh -c 'cd "$1" && find . ! -type d | LC_ALL=C sort' sh "$root"
check "desktop-file-validate" silent desktop-file-validate "$root/usr/share/applications/$id.desktop"
check "appstreamcli validate --no-net" appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
check "man --warnings" man_quiet "$root"/usr/share/man/man1/*.gz
check "the changelog's entry of this version" same "veltrix ($version) unstable; urgency=medium" \
  sh -c 'gzip -dc "$1" | head -n 1' sh "$root/usr/share/doc/veltrix/changelog.gz"
check "bash completion loads" same "complete -F _veltrix_cli veltrix-cli" \
  bash -c 'source "$1" && complete -p veltrix-cli' bash "$root/usr/share/bash-completion/completions/veltrix-cli"

bin=$root/usr/bin
check "veltrix-cli --version" same "veltrix-cli $version" "$bin/veltrix-cli" --version
check "veltrix-cli calculates" same "0.333333" "$bin/veltrix-cli" -d 6 "simpson(x^2, 0, 1, 100, x)"
check "veltrix --version" same "veltrix $version" env -u DISPLAY -u WAYLAND_DISPLAY "$bin/veltrix" --version
# The window looks for its picture at ../share/veltrix/ from its own folder.
check "the picture where the window looks" cmp -s data/veltrix.gif "$bin/../share/veltrix/veltrix.gif"
# Qt keeps the path in UTF-16.
check "the window's path to the picture" perl -0777 -ne \
  'exit(index($_, join("", map { "$_\0" } split //, "../share/veltrix/veltrix.gif")) < 0)' "$bin/veltrix"

[ "$failed" -eq 0 ] || { echo "The package $deb failed a check" >&2; exit 1; }
echo "The package $deb passed every check"
