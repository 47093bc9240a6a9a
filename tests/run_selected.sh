#!/usr/bin/env bash
# Runs a GoogleTest program on a selection of its tests, as CI does, and fails
# where the selection runs nothing, which GoogleTest itself calls a pass: a
# pattern of --gtest_filter that names no test (a renamed suite, say), or a
# run in which no test passed (every one skipped).
#   run_selected.sh COMMAND... [--gtest_filter=PATTERNS] [OTHER GTEST FLAGS]
# COMMAND may start with a runner, such as valgrind and its options.
set -euo pipefail

fail() { printf 'run_selected: %s\n' "$*" >&2; exit 1; }

filter='*'
for argument in "$@"; do
  case $argument in --gtest_filter=*) filter=${argument#--gtest_filter=} ;; esac
done
# A filter is positive patterns, then optionally "-" and negative ones.
positive=${filter%%-*}
[[ -n $positive ]] || positive='*'

IFS=: read -r -a patterns <<<"$positive"
for pattern in "${patterns[@]}"; do
  # Listed tests are the indented lines; the last --gtest_filter given counts.
  listed=$("$@" --gtest_list_tests --gtest_filter="$pattern" | grep -c '^  ' || true)
  ((listed > 0)) || fail "the pattern '$pattern' names no test"
done

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$@" 2>&1 | tee "$log" || status=$?
((status == 0)) || exit "$status"
grep -q '^\[  PASSED  \] [1-9]' "$log" || fail "no test passed: every selected test was skipped"
