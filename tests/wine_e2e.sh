#!/bin/bash
# The Windows program under wine with no console: standard input from
# /dev/null and no terminal, so CONIN$ cannot be opened and every wait must
# return at once. Checks the usage text, the folder search's attributes, a
# message held open by its writer, a non-ASCII folder name, the folder named
# in several forms and beyond 260 characters, the "/" options, CR LF line
# ends, a Maildir, an mbox, and the program's version resource and manifest.
#   wine_e2e.sh BUILD-WINDOWS-FOLDER
set -u
build=$(cd "$1" && pwd)
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
check() {  # check WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
run() {  # run ARGUMENTS... : runs the program, sets $status, out.txt, err.txt
  timeout 60 setsid wine "$build/tarnic.exe" "$@" </dev/null >out.txt 2>err.txt
  status=$?
}
contains() { grep -qF -- "$2" "$1"; }
pad() { printf '%-15s%s\r\n' "$1" "$2"; }

run
check "usage text ends with 255" test "$status" -eq 255
check "usage text on standard error" contains err.txt "TARNIC; Velmoran; v0.91(beta); "
check "usage lines end in CR LF" contains err.txt $' usage:  TARNIC  [-options] <mailpath> <loginname> <server>\r'
check "nothing on standard output" test ! -s out.txt

folder="pošta"
mkdir "$folder"
{ pad "Date:" "Mon, 21 Dec 2026"; pad "Subject:" "plain"; pad "From:" "ann"; echo "X-"; } > "$folder/plain.CNM"
{ pad "Subject:" "lower case ending"; } > "$folder/lower.cnm"
{ pad "Subject:" "read-only"; } > "$folder/readonly.CNM"
{ pad "Subject:" "hidden"; } > "$folder/hidden.CNM"
{ pad "Subject:" "system"; } > "$folder/system.CNM"
{ pad "Subject:" "short name only"; } > "$folder/longer.cnmx"
mkdir "$folder/dir.CNM"
wine cmd /c "attrib +r $folder\\readonly.CNM" >/dev/null 2>&1
wine cmd /c "attrib +h $folder\\hidden.CNM" >/dev/null 2>&1
wine cmd /c "attrib +s $folder\\system.CNM" >/dev/null 2>&1
held_text=$(pad "Subject:" "being delivered")
wine "$build/tests/hold_open.exe" "$folder\\held.CNM" 20 "$held_text" >holder.txt 2>/dev/null &
holder=$!
for _ in $(seq 100); do grep -q holding holder.txt 2>/dev/null && break; sleep 0.1; done
check "the writer holds its message open" grep -q holding holder.txt

run "$folder" ann mercury
check "a check ends with 0 without a keyboard" test "$status" -eq 0
check "the summary counts the four that count" contains out.txt "  4 New message(s).  Press any key to continue..."
for subject in plain "lower case ending" read-only "being delivered"; do
  check "listed: $subject" contains out.txt $'\tSubject:\t'"$subject"$'\r'
done
for subject in hidden system "short name only"; do
  check "not listed: $subject" bash -c "! grep -qF '$subject' out.txt"
done
check "report lines end in CR LF" contains out.txt $'Retreiving NewMail information for ann on mercury\r'
kill "$holder" 2>/dev/null

for form in "$folder\\" "$folder/" "./$folder" "Z:${work//\//\\}\\$folder"; do
  run -h "$form" ann mercury
  check "the folder as $form" contains out.txt "  4 New message(s)."
done
deep=$folder
for i in $(seq 25); do deep="$deep/folder$i-0123456789"; done
mkdir -p "$deep"
cp "$folder/plain.CNM" "$deep/"
windows_deep="Z:${work//\//\\}\\${deep//\//\\}"
check "a folder path beyond 260 characters" test "${#windows_deep}" -gt 260
run -h "$windows_deep" ann mercury
check "a message found in it" contains out.txt "  1 New message(s)."
check "and read" contains out.txt $'\tSubject:\tplain\r'

run /date /hide "$folder" ann mercury
check "/date is an option on Windows" bash -c "! grep -q 'Date:' out.txt"
run -h "$folder\\missing" ann mercury
check "a missing folder with -h writes nothing" test "$status" -eq 0 -a ! -s out.txt

# A Maildir: new\ and the unread files of cur\, their info after ":2," or "!2,"
# (a name on Windows cannot hold ":"; wine shows a Unix name's ":" as another character).
maildir=Maildir
mkdir -p "$maildir/new" "$maildir/cur" "$maildir/tmp"
printf 'Subject: =?utf-8?q?Caf=C3=A9?=\r\nFrom: =?iso-8859-2?q?=A3ucja?= <l@m>\r\n\r\n' \
  >"$maildir/new/1766301234.M1P1.mercury"
printf 'Subject: unread\r\n\r\n' >"$maildir/cur/1766301235.M2P1.mercury!2,F"
printf 'Subject: seen\r\n\r\n' >"$maildir/cur/1766301236.M3P1.mercury!2,S"
printf 'Subject: delivering\r\n\r\n' >"$maildir/tmp/1766301237.M4P1.mercury"
printf 'Subject: hidden\r\n\r\n' >"$maildir/new/.1766301238.M5P1.mercury"
for form in "$maildir" "$maildir\\new"; do
  run -c "$form" ann mercury
  check "a Maildir as $form: new and the unread of cur" contains out.txt "  2 New message(s)."
  check "its subject decoded" contains out.txt $'\tSubject:\tCaf\xc3\xa9\r'
  check "its sender decoded" contains out.txt $'\tFrom:\t\t\xc5\x81ucja <l@m>\r'
  check "a file of cur not yet seen" contains out.txt $'\tSubject:\tunread\r'
  for subject in seen delivering hidden; do
    check "not listed: $subject" bash -c "! grep -qF 'Subject:'$'\t''$subject' out.txt"
  done
done

# An mbox: one file, its messages after "From " lines, the read one left out,
# a believed Content-Length passed over; the count too.
printf 'From a\r\nSubject: first\r\n\r\nbody\r\n\r\nFrom b\r\nSubject: read\r\nStatus: RO\r\n\r\n' >mbox
printf 'From c\nSubject: counted\nContent-Length: 13\n\nFrom inside\n\nFrom d\nSubject: last\n' >>mbox
run -c mbox ann mercury
check "an mbox: its new messages" contains out.txt "  3 New message(s)."
for subject in first counted last; do
  check "an mbox's message: $subject" contains out.txt $'\tSubject:\t'"$subject"$'\r'
done
check "not listed: read" bash -c "! grep -qF 'Subject:'$'\t''read' out.txt"
run --count mbox
check "an mbox counted" contains out.txt "3"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
wine "$build/tests/show_resources.exe" "$build/tarnic.exe" >resources.txt 2>&1
check "the program's version resource shows $version" contains resources.txt "ProductVersion: $version"
four_part=$version
while [ "$(tr -cd . <<<"$four_part" | wc -c)" -lt 3 ]; do four_part="$four_part.0"; done
check "its file version is the same" contains resources.txt "file version $four_part"$'\r'
check "its manifest makes long paths work" grep -q '<longPathAware[^>]*>true</longPathAware>' \
  resources.txt
check "and asks for no elevation" contains resources.txt 'level="asInvoker"'

if [ "$failures" -ne 0 ]; then echo "$failures checks failed"; exit 1; fi
echo "windows end to end: all checks passed"
