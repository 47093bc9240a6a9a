#!/bin/sh
# Two builds of the same source in different folders, with the same
# SOURCE_DATE_EPOCH, must give the same program byte for byte, and its usage
# text must carry that moment.
set -eu
source=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export SOURCE_DATE_EPOCH=804936970  # Wed Jul  5 09:36:10 UTC 1995
for folder in one two/deeper; do
  cmake -S "$source" -B "$scratch/$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTARNIC_TESTS=OFF >/dev/null
  cmake --build "$scratch/$folder" --target tarnic >/dev/null
done
cmp "$scratch/one/tarnic" "$scratch/two/deeper/tarnic" || { echo "FAIL: builds differ" >&2; exit 1; }
usage=$("$scratch/one/tarnic" 2>&1 >/dev/null || true)
case "$usage" in
  "TARNIC; Velmoran; v0.91(beta); Jul 05 1995 09:36:10"*) ;;
  *) echo "FAIL: usage text shows another build moment: $usage" >&2; exit 1 ;;
esac
echo "reproducible: ok"
