#!/bin/sh
# Runs the program under valgrind for the end-to-end tests: any memory error
# or leak makes it exit with 99, which no test expects.
exec valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
  --errors-for-leak-kinds=definite,indirect "${TARNIC_REAL:?}" "$@"
