#!/bin/sh
# run-malformed-cases.sh WINE_RUN CHECKER PYTHON SAMPLE FILES
# Makes the malformed libraries of make-malformed.py from the sample library SAMPLE into FILES, then
# runs the real KorvaneCheck.exe under Wine on each library of the table below (paths relative to
# FILES) with the options of its last column, and checks its exit code, a text its output must hold
# and, where the table gives one, a text it must not hold. A run that checked (exit 0 or 1) must print
# exactly one summary line: a name from a file that broke a line would show as a second one.
set -u
# The table's texts hold backslashes and brackets: they are never expanded as file names.
set -f
# This script's folder, before any cd.
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$1
checker=$2
python=$3
sample=$4
files=$5

rm -rf "$files"
"$python" "$here/make-malformed.py" "$sample" "$files" || exit 2
# An empty current directory: no DLL of the checks lies in it.
mkdir -p "$files/cwd"
cd "$files/cwd" || exit 2
output=$(mktemp)

# Each run takes a few seconds, the 256 MiB file too, since the checker reads only its headers and
# directories.
run_limit=120
# shellcheck source=/dev/null
. "$here/../checker-run.sh"

cases=0
failures=0
while IFS='|' read -r library expected holds lacks options; do
    [ -n "$library" ] || continue
    cases=$((cases + 1))
    started=$(date +%s)
    # $options is split into words on purpose.
    # shellcheck disable=SC2086
    run_checker $options "$(sh "$wine_run" --path "$files/$library")"
    took=$(($(date +%s) - started))
    summaries=$(grep -c '^Summary: ' "$output")
    if [ "$code" -eq "$expected" ] && grep -q -F -- "$holds" "$output" &&
        { [ -z "$lacks" ] || ! grep -q -F -- "$lacks" "$output"; } &&
        { [ "$expected" -eq 2 ] || [ "$summaries" -eq 1 ]; }; then
        echo "ok   $library: exit $code in ${took} s with: $holds"
    else
        failures=$((failures + 1))
        echo "FAIL $library $options: expected exit $expected with: $holds"
        [ -z "$lacks" ] || echo "     and without: $lacks"
        echo "     found exit $code and $summaries summary lines; its output began:"
        head -n 40 "$output" | sed 's/^/     | /'
        echo "     and ended:"
        tail -n 5 "$output" | sed 's/^/     | /'
    fi
done <<'TABLE'
export_count_lies.dll|1|ended the process while GetProcAddress looked up GetMyText (its export table)|in its DllMain|--repeat 0
export_names_outside.dll|1|found none (part of its export directory lies outside the image; the checker read only what lies inside)||--repeat 0
imports_itself.dll|0|PASS import-found 0\..\imports_itself.dll: expected every DLL it imports to lie beside it (so beside Korvane.exe) or in the system folder; found the library itself|1\..\imports_itself.dll|--verbose --repeat 0
import_name_escapes.dll|0|PASS import-found odd\x{000D}\x{000A}Summary: FAKE keeps Korvane's contract.\x{000D}\x{000A}\x{001B}[2J.dll: expected||--verbose --repeat 0
deep/a/b/import_path_escapes.dll|1|found a name with folders in it, which the loader takes relative to each folder it looks in, and no file where it leads|found it beside the library|--repeat 0
import_absolute.dll|0|WARN import-found C:\windows\system32\kernel32.dll: expected every DLL it imports to lie beside it (so beside Korvane.exe) or in the system folder; found an absolute path, which the loader takes as it is: a file lies there on this machine||--repeat 0
import_list_ends.dll|0|: the library keeps Korvane's contract.|nosuch_|--verbose --repeat 0
import_unused_missing.dll|0|PASS import-found nosuch_unused.dll: expected every DLL it imports to lie beside it (so beside Korvane.exe) or in the system folder; found nothing imported from it (its lookup list is empty), so the loader skips it without looking for it||--verbose --repeat 0
export_forwarded.dll|1|found a forwarder, "nosuch_forward.GetMyText": the export names a function of another DLL instead of code of the library||--repeat 0
export_near_misses.dll|1|found none, but "GetMyText\x{000D}\x{000A}\x{001B}[2JSummary: FAKE" "GetMyText_00" "GetMyText_01" "GetMyText_02" "GetMyText_03" "GetMyText_04" "GetMyText_05" "GetMyText_06" "GetMyText_07" "GetMyText_08" and 20 more (the name must be exactly GetMyText||--repeat 0
import_latin1.dll|0|PASS import-found café.dll: expected every DLL it imports to lie beside it (so beside Korvane.exe) or in the system folder; found it beside the library (ship it with the library)||--verbose --repeat 0
TABLE
rm -f "$output"
echo "$cases cases, $failures failed"
[ "$failures" -eq 0 ]
