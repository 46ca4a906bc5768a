#!/bin/sh
# run-checker-cases.sh WINE_RUN CHECKER BUILD
# Runs the real KorvaneCheck.exe under Wine on every library of the table below (paths relative to
# the build folder; "-" for no argument at all) and checks its exit code and one finding it prints.
# A library that passes must also print no FAIL line.
set -u
wine_run=$1
checker=$2
build=$3
output=$(mktemp)
cases=0
failures=0
while IFS='|' read -r library expected reason; do
    [ -n "$library" ] || continue
    cases=$((cases + 1))
    if [ "$library" = "-" ]; then
        sh "$wine_run" "$checker" >"$output" 2>&1
    else
        sh "$wine_run" "$checker" "Z:$build/$library" >"$output" 2>&1
    fi
    code=$?
    if [ "$code" -eq "$expected" ] && grep -q -F -- "$reason" "$output" &&
        { [ "$expected" -ne 0 ] || ! grep -q '^ *FAIL' "$output"; }; then
        echo "ok   $library: exit $code with: $reason"
    else
        failures=$((failures + 1))
        echo "FAIL $library: expected exit $expected with: $reason"
        echo "     found exit $code; its output began:"
        head -n 40 "$output" | sed 's/^/     | /'
    fi
done <<'TABLE'
bin/mySampleLibrary.dll|0|answer: 5 code units "1tidE"
bin/mySampleLibrary.dll|0|answer: 7 code units "c𐍈b😀a"
bin/cppSampleLibrary.dll|0|answer: 17 code units "zAŻÓŁĆ GĘŚLĄ JAŹŃ"
bin/cppSampleLibrary.dll|0|answer: 5 code units "X\x{D800}Y\x{DC00}Z"
tests/checker/libs/no_export.dll|1|FAIL export: expected an export named "GetMyText"; found none, but "GetMyTextW" (the name must be exactly GetMyText; in C++ declare it extern "C") (Korvane shows "Błąd: Nie znaleziono funkcji GetMyText!")
tests/checker/libs/null_answer.dll|0|PASS answer block: expected null, or 4 bytes past the start of a live block of the host's memory manager; found null (Korvane shows an empty text)
tests/checker/libs/foreign_pointer.dll|1|which is not 4 bytes past the start of any live block (Korvane shows "Invalid pointer operation")
tests/checker/libs/inside_pointer.dll|1|which is not 4 bytes past the start of any live block (Korvane shows "Invalid pointer operation")
tests/checker/libs/no_nul.dll|1|FAIL NUL inside: expected a NUL within the block's 3 code units; found none
tests/checker/libs/access_violation.dll|1|in access_violation.dll; read of address 0000000000000000." (Korvane shows this message in a box)
tests/checker/libs/cxx_throw.dll|1|FAIL no fault: expected GetMyText to return with no fault or exception escaping; found "The library cxx_throw.dll raised the C++ exception "fixture failure". Korvane has unloaded the library and goes on working."
tests/fixtures/cxx_throw.dll|1|(a library it imports is neither beside it nor in the system folder)
tests/checker/libs/pins_itself.dll|1|FAIL unloaded: expected GetModuleHandleW on its path to find nothing after FreeLibrary; found it still loaded
tests/checker/libs/wrong_size_header.dll|1|FAIL size header: expected the uint32 in front of the text to be the block's size, 16; found 12 in a block of 16 bytes (the size must count the 4-byte header too)
tests/checker/libs/writes_input.dll|1|FAIL input unchanged: expected the input as it was (it is the program's, read-only); found code unit 0 changed from U+0045 to U+0021
tests/checker/libs/reads_past_end.dll|1|(it read past the input's closing NUL)
tests/checker/libs/leaks_block.dll|1|FAIL blocks released: expected no block of the host's memory manager left live but the answer's, which Korvane releases; found 1 left live
tests/checker/libs/block_start.dll|1|, the start of a live block: the 4-byte size header in front of the text is missing (Korvane shows "Invalid pointer operation")
tests/checker/libs/tiny_block.dll|1|FAIL size header: expected room for the size header and a NUL; found a block of only 4 bytes
tests/checker/libs/not_a_library.dll|2|Cannot check: the file is not a 64-bit Windows library.
tests/checker/libs/no_such_library.dll|2|Cannot check: no such file: Z:
-|2|Usage: KorvaneCheck <library.dll>
TABLE
rm -f "$output"
echo "$cases cases, $failures failed"
[ "$failures" -eq 0 ]
