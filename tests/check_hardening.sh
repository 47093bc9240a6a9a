#!/bin/sh
# The program is built hardened: immediate binding, read-only relocations and
# position independence, seen in the program; a stack protector and fortified
# C library calls, seen as their imports both in the program and in our own
# code (a static library linked in may bring imports of its own).
# Usage: check_hardening.sh program our-library.a
set -eu
program=$1
library=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

# The fortified functions among the undefined symbols nm lists on standard input.
fortified() { awk '$1 == "U" { sub(/@.*/, "", $2); print $2 }' | grep -E '^__[a-z0-9_]+_chk$' |
  grep -v '^__stack_chk_fail$' | sort -u; }

readelf --dynamic --wide "$program" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' ||
  fail "no immediate binding (-z now)"
readelf --program-headers --wide "$program" | grep -q 'GNU_RELRO' ||
  fail "no read-only relocations (-z relro)"
readelf --file-header "$program" | grep -Eq 'Type: +DYN' || fail "not position independent"

imports=$(nm --dynamic --undefined-only "$program")
own=$(nm --undefined-only "$library" 2>/dev/null)
printf '%s\n' "$imports" | grep -Eq ' __stack_chk_fail(@|$)' ||
  fail "the program does not import __stack_chk_fail"
printf '%s\n' "$own" | grep -Eq ' __stack_chk_fail$' || fail "our code has no stack protector"
program_fortified=$(printf '%s\n' "$imports" | fortified)
own_fortified=$(printf '%s\n' "$own" | fortified)
[ -n "$program_fortified" ] || fail "the program imports no fortified function"
[ -n "$own_fortified" ] || fail "our code calls no fortified function"
echo "hardening: ok; fortified calls in our code:" $own_fortified
