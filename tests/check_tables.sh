#!/bin/sh
# The checked-in tables are what the generator writes from the index files:
# an edit of either alone shows here.
set -eu
source=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
command -v python3 >/dev/null 2>&1 || { echo "FAIL: python3 not found" >&2; exit 1; }
python3 "$source/encoding/generate_tables.py" "$scratch"
for file in tables.h tables.cpp; do
  cmp -s "$scratch/$file" "$source/encoding/$file" ||
    { echo "FAIL: encoding/$file is not what encoding/generate_tables.py writes" >&2; exit 1; }
done
