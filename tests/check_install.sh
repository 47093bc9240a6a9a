#!/bin/sh
# Installs a build into scratch folders, as a user and as a packager would,
# and checks what lands where and that the manual page reads cleanly.
# Nothing is installed on the system.
set -eu
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in groff man gzip; do
  command -v "$tool" >/dev/null 2>&1 ||
    fail "$tool not found: the manual page check needs groff, man and gzip (Debian: groff-base man-db gzip)"
done

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
[ -x "$scratch/prefix/bin/tarnic" ] || fail "no bin/tarnic"
page="$scratch/prefix/share/man/man1/tarnic.1.gz"
[ -f "$page" ] || fail "no share/man/man1/tarnic.1.gz"
for file in copyright changelog.gz; do
  [ -f "$scratch/prefix/share/doc/tarnic/$file" ] || fail "no share/doc/tarnic/$file"
done
gzip -dc "$page" >"$scratch/tarnic.1"
warnings=$(groff -ww -z -man "$scratch/tarnic.1" 2>&1) || fail "groff failed"
[ -z "$warnings" ] || fail "manual page warnings: $warnings"
rendered=$(MANWIDTH=80 man -l "$page" 2>"$scratch/man.err")
[ ! -s "$scratch/man.err" ] || fail "man -l: $(cat "$scratch/man.err")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "FILE FORMAT" "FILES THAT NEVER END" \
  "LOGIN TIME" "EXIT STATUS" ENVIRONMENT FILES EXAMPLES NOTES WINDOWS; do
  printf '%s\n' "$rendered" | grep -q "^$section\$" || fail "manual page lacks $section"
done
"$scratch/prefix/bin/tarnic" >/dev/null 2>&1 && fail "usage run ended with 0"

DESTDIR="$scratch/dest" cmake --install "$build" --prefix /usr >/dev/null
[ -x "$scratch/dest/usr/bin/tarnic" ] || fail "DESTDIR not honoured"
echo "install: ok"
