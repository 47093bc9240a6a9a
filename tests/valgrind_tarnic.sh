#!/bin/sh
# Runs the program under valgrind for the end-to-end tests: any memory error
# or leak makes it exit with 99, which no test expects. Valgrind's own
# messages go to a log of their own (tarnic-valgrind.PID.log in TMPDIR) on
# descriptor 9, not to the program's standard error, which the tests compare
# and may close: this valgrind also warns there about system calls newer than
# itself (openat2), which the program meets with ENOSYS as on an older kernel.
exec 9>>"${TMPDIR:-/tmp}/tarnic-valgrind.$$.log"
exec valgrind -q --log-fd=9 --error-exitcode=99 --leak-check=full \
  --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
  "${TARNIC_REAL:?}" "$@"
