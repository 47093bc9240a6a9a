#!/bin/bash
# Runs the Windows program under wine for the end-to-end tests written for
# POSIX: an absolute path that exists is handed over as a Z: path, since on
# Windows an argument starting with "/" is an option.
args=()
for argument in "$@"; do
  if [[ $argument == /* && -e $argument ]]; then
    args+=("Z:${argument//\//\\}")
  else
    args+=("$argument")
  fi
done
WINEDEBUG=-all exec wine "${TARNIC_REAL:?}" "${args[@]}"
