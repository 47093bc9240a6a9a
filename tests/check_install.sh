#!/bin/sh
# Installs a build into scratch folders, as a user and as a packager would,
# and checks what lands where; then builds the Debian package and checks its
# contents and metadata. Nothing is installed on the system.
set -eu
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
[ -x "$scratch/prefix/bin/tarnic" ] || fail "no bin/tarnic"
page="$scratch/prefix/share/man/man1/tarnic.1"
[ -f "$page" ] || fail "no share/man/man1/tarnic.1"
[ -f "$scratch/prefix/share/doc/tarnic/copyright" ] || fail "no copyright file"
warnings=$(groff -ww -z -man "$page" 2>&1) || fail "groff failed"
[ -z "$warnings" ] || fail "manual page warnings: $warnings"
if command -v man >/dev/null 2>&1; then
  rendered=$(MANWIDTH=80 man -l "$page" 2>"$scratch/man.err")
  [ ! -s "$scratch/man.err" ] || fail "man -l: $(cat "$scratch/man.err")"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "FILE FORMAT" "EXIT STATUS" ENVIRONMENT FILES \
    EXAMPLES NOTES; do
    printf '%s\n' "$rendered" | grep -q "^$section\$" || fail "manual page lacks $section"
  done
fi
"$scratch/prefix/bin/tarnic" >/dev/null 2>&1 && fail "usage run ended with 0"

DESTDIR="$scratch/dest" cmake --install "$build" --prefix /usr >/dev/null
[ -x "$scratch/dest/usr/bin/tarnic" ] || fail "DESTDIR not honoured"

if command -v dpkg-deb >/dev/null 2>&1; then
  (cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
  deb=$(ls "$scratch"/package/tarnic_*.deb)
  contents=$(dpkg-deb -c "$deb")
  for file in ./usr/bin/tarnic ./usr/share/man/man1/tarnic.1 ./usr/share/doc/tarnic/copyright; do
    printf '%s\n' "$contents" | grep -q " $file\$" || fail "package lacks $file"
  done
  info=$(dpkg-deb -I "$deb")
  for field in "Package: tarnic" "Version: 0.91" "Section: mail" "Depends: .*libc6" \
    "Description: show the new mail waiting at login" "Maintainer: "; do
    printf '%s\n' "$info" | grep -q "^ $field" || fail "package metadata lacks '$field'"
  done
fi
echo "install and package: ok"
