#!/bin/sh
# Runs the program under valgrind for the end-to-end tests: any memory error
# or leak makes it exit with 99, which no test expects. Valgrind does not start
# with standard error closed: then its messages go nowhere (the exit status
# still tells) and the program still starts without a standard error.
set -- --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
  --errors-for-leak-kinds=definite,indirect "${TARNIC_REAL:?}" "$@"
if [ ! -e /proc/self/fd/2 ]; then
  exec 9>/dev/null
  exec valgrind -q --log-fd=9 "$@"
fi
exec valgrind -q "$@"
