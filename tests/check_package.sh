#!/bin/sh
# Builds the Debian package of a build and checks its contents and metadata.
# Where there is no dpkg (not a Debian-like system) it says so and is skipped.
set -eu
build=$(cd "$1" && pwd)
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
if ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "skipped: no dpkg-deb here, so no Debian package to check"
  exit 77
fi
# CPack finds the shared libraries the program needs with these two.
for tool in dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null 2>&1 ||
    fail "$tool not found: the package needs dpkg-shlibdeps and file (Debian: dpkg-dev file)"
done

(cd "$build" && cpack -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1) ||
  fail "cpack failed: $(cat "$scratch/cpack.log")"
deb=$(ls "$scratch"/package/tarnic_*.deb)
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/tarnic ./usr/share/man/man1/tarnic.1.gz ./usr/share/doc/tarnic/copyright \
  ./usr/share/doc/tarnic/changelog.gz; do
  printf '%s\n' "$contents" | grep -q " $file\$" || fail "package lacks $file"
done
info=$(dpkg-deb -I "$deb")
for field in "Package: tarnic" "Version: $version\$" "Section: mail" "Depends: .*libc6" \
  "Description: show the new mail waiting at login" "Maintainer: .* <.*@.*\\..*>"; do
  printf '%s\n' "$info" | grep -q "^ $field" || fail "package metadata lacks '$field'"
done
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/man/man1/tarnic.1.gz | gzip -dc |
  grep -q "^\.TH TARNIC 1 [^ ]* \"tarnic $version\"" || fail "manual page does not name version $version"
echo "package: ok"
