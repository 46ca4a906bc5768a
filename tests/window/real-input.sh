#!/bin/sh
# Korvane driven with real X input (xdotool), as a person would: click into Edit1, type, press
# Enter and Escape, click Button1, move round with Tab and Shift+Tab, press Space on the button,
# close with Alt+F4. The driver only reads what the window shows.
. "$(dirname "$0")/window-script.sh"

if ! command -v xdotool >/dev/null; then
    echo "FAIL xdotool is missing"
    exit 1
fi

make_case real-input
start_korvane
check wait-window || finish
drive locate >/dev/null
at() { awk -v name="$1" '$1 == name { print $2, $3 }' "$case_dir/driver.log"; }
edit1_at=$(at Edit1)
button1_at=$(at Button1)
echo "Edit1 at $edit1_at, Button1 at $button1_at"

# shellcheck disable=SC2086 # the positions are two words on purpose
{
    xdotool mousemove --sync $edit1_at click 1
    check expect-focus Edit1
    xdotool key Home shift+End
    xdotool type --delay 20 'Zadanie 1'
    check expect-text Edit1 'Zadanie 1'

    # Neither key presses the button. Keys arrive in order: once the "x" typed after them is in
    # Edit1, both have been handled.
    xdotool key Return Escape
    xdotool type x
    check expect-text Edit1 'Zadanie 1x'
    check expect-text Edit2 'Edit2'
    xdotool key BackSpace
    check expect-text Edit1 'Zadanie 1'

    xdotool mousemove --sync $button1_at click 1
    check expect-text Edit2 '1 einadaZ'

    xdotool mousemove --sync $edit1_at click 1
    xdotool key Home shift+End
    xdotool type --delay 20 'abc'
    xdotool key Tab
    check expect-focus Edit2
    xdotool key Tab
    check expect-focus Button1
    xdotool key shift+Tab
    check expect-focus Edit2
    xdotool key Tab Tab
    check expect-focus Edit1
    xdotool key shift+Tab
    check expect-focus Button1
    xdotool key space
    check expect-text Edit2 'cba'

    xdotool key alt+F4
}
wait_korvane
expect_exit_zero
finish
