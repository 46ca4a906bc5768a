#!/bin/sh
# Pictures of Korvane's window at 96 and 144 dpi, kept in the build folder as screenshot-96.png and
# screenshot-144.png for a person to look at. Checked here: they were taken and the window grew by
# the dpi's factor.
. "$(dirname "$0")/window-script.sh"

set_dpi() {
    sh "$wine_run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}
# The suite's prefix is at 96 dpi; whatever happens here, it is left so.
trap 'set_dpi 96' EXIT

for dpi in 96 144; do
    make_case "screenshot-$dpi"
    set_dpi "$dpi"
    start_korvane
    check wait-window
    drive locate >/dev/null
    # Form LEFT TOP WIDTH HEIGHT: the window with its frame, in screen (= X root) coordinates.
    geometry=$(awk '$1 == "Form" { printf "%dx%d+%d+%d", $4, $5, $2, $3 }' "$case_dir/driver.log")
    # Painting follows once the program is idle; a picture is no check, so a short wait is enough.
    sleep 0.5
    picture=$out_dir/screenshot-$dpi.png
    rm -f "$picture"
    if [ -n "$geometry" ] && import -window root -crop "$geometry" +repage "$picture"; then
        echo "PASS picture at $dpi dpi: $picture ($geometry)"
    else
        echo "FAIL picture at $dpi dpi -- expected a picture, found none (window geometry '$geometry')"
        failures=$((failures + 1))
    fi
    eval "width_$dpi=\$(identify -format %w \"\$picture\" 2>/dev/null || echo 0)"
    drive close >/dev/null
    wait_korvane
    expect_exit_zero
done

# The client area grows from 624 to 936 pixels; the frame around it may grow too.
if [ "$((width_144 * 100))" -ge "$((width_96 * 145))" ]; then
    echo "PASS the window at 144 dpi is 1.5 times as wide -- found $width_96 and $width_144 pixels"
else
    echo "FAIL the window at 144 dpi is 1.5 times as wide -- found $width_96 and $width_144 pixels"
    failures=$((failures + 1))
fi
finish
