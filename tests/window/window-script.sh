# Shared by the window scripts (sourced): arguments, a case folder, running Korvane and the driver.
#   <script> WINE_RUN DRIVER BIN_DIR OUT_DIR
# WINE_RUN runs a Windows program under Wine with its output copied out; DRIVER is WindowDriver.exe;
# BIN_DIR holds Korvane.exe and the sample library; OUT_DIR takes the case folder, logs and pictures.
set -u
wine_run=$1
driver=$2
bin_dir=$3
out_dir=$4
: "${WINEPREFIX:?WINEPREFIX must name the build folder's Wine prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
if [ -z "${DISPLAY:-}" ]; then
    echo "FAIL no X display: run the window tests under xvfb-run"
    exit 1
fi
failures=0

# A fresh folder with Korvane.exe and the sample beside it.
make_case() {
    case_dir=$out_dir/cases/$1
    rm -rf "$case_dir"
    mkdir -p "$case_dir"
    cp "$bin_dir/Korvane.exe" "$bin_dir/mySampleLibrary.dll" "$case_dir/"
}

# Starts Korvane.exe of the case folder in the background; its process id is in korvane_pid. Wine's
# output goes to a file: a pipe would be held open by Wine's helper processes.
start_korvane() {
    (cd "$case_dir" && exec sh "$wine_run" --exec Korvane.exe >"$case_dir/korvane-output.log" 2>&1 </dev/null) &
    korvane_pid=$!
}

# Runs one driver command; its lines are shown, its exit code returned.
drive() {
    sh "$wine_run" "$driver" "$@" >"$case_dir/driver.log" 2>&1
    drive_rc=$?
    cat "$case_dir/driver.log"
    return $drive_rc
}

# A driver command that is a check: a failure is counted.
check() {
    drive "$@" || failures=$((failures + 1))
}

# Waits for Korvane to end (the window was closed) and sets korvane_exit; ends it by force, by its
# own process id, when it is still running after 30 s.
wait_korvane() {
    tries=0
    while kill -0 "$korvane_pid" 2>/dev/null && [ $tries -lt 300 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    if kill -0 "$korvane_pid" 2>/dev/null; then
        echo "FAIL Korvane did not end after its window was closed"
        failures=$((failures + 1))
        kill "$korvane_pid" 2>/dev/null
    fi
    wait "$korvane_pid"
    korvane_exit=$?
}

expect_exit_zero() {
    if [ "$korvane_exit" -eq 0 ]; then
        echo "PASS exit code after closing -- expected 0, found 0"
    else
        echo "FAIL exit code after closing -- expected 0, found $korvane_exit"
        failures=$((failures + 1))
    fi
}

finish() {
    echo "$failures failed"
    [ "$failures" -eq 0 ]
    exit $?
}
