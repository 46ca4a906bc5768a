# Sourced by the checker's case scripts: one run of the real KorvaneCheck.exe under Wine, its output in
# $output and its exit code in $code. Needs $wine_run, $checker, $output and $run_limit (seconds): a run
# that overstays fails its case, and the checker's processes of the prefix are ended so that the next
# case starts clean.

# The checker's processes of this prefix.
end_checker_processes() {
    [ -n "${WINEPREFIX:-}" ] || return 0
    sh "$(dirname "$wine_run")/wine-prefix.sh" left "$WINEPREFIX" 2>/dev/null | grep 'KorvaneCheck\.exe' |
        while read -r pid _; do kill -9 "$pid" 2>/dev/null; done
}

run_checker() {
    timeout -k 5 "$run_limit" sh "$wine_run" "$checker" "$@" >"$output" 2>&1
    code=$?
    if [ "$code" -eq 124 ] || [ "$code" -eq 137 ]; then
        end_checker_processes
        echo "(the run overstayed $run_limit s and was ended)" >>"$output"
    fi
}
