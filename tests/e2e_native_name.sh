#!/usr/bin/env bash
# The built program given, on its command line, a file whose name is code
# page 932 bytes (as archives made on Windows name them): it opens the file,
# shows the name with U+FFFD in its caption, and Ctrl+S saves it in place.
# Usage: e2e_native_name.sh path/to/bin/zelk
set -euo pipefail

bin_dir=$(cd "$(dirname "$1")" && pwd)
work=$(mktemp -d)
app="$work/app"
docs="$work/docs"
mkdir -p "$app" "$docs"
export LC_ALL=C.UTF-8
export XDG_CONFIG_HOME="$work/config"

source "$(dirname "${BASH_SOURCE[0]}")/desktop_session.sh"

# "ページ.html" in code page 932, and as the caption shows it.
page="$docs/$(printf '\x83y\x81[\x83W.html')"
shown="$docs/$(printf '\xef\xbf\xbdy\xef\xbf\xbd[\xef\xbf\xbdW.html')"

program_titles() {
    wmctrl -lp 2>/dev/null | awk -v pid="$zelk_pid" '$3 == pid {
        sub(/^[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ ?/, ""); print }'
}

has_title() {
    program_titles | grep -qxF -- "$1"
}

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for "the window manager" has_window_manager

cp "$bin_dir/zelk" "$bin_dir/index.html" "$bin_dir/zelk.hlp" "$bin_dir/zelk.ini" "$app/"
printf '<p>\x93\xfa\x96\x7b</p>\r\n' >"$page"

(cd "$docs" && LC_ALL=C LANG=C exec "$app/zelk" "$(basename "$page")") >"$work/zelk.log" 2>&1 &
zelk_pid=$!
pids+=("$zelk_pid")

wait_for "the caption to show the name with U+FFFD" has_title "$shown"
[ "$(program_titles | wc -l)" -eq 1 ] || fail "a second window came up: $(program_titles)"
main=$(wmctrl -lp | awk -v pid="$zelk_pid" '$3 == pid { print $1; exit }')
wait_for "the main window to have the keyboard" eval '[ "$(xdotool getactivewindow)" = "$((main))" ]'

xdotool key ctrl+End
xdotool type --delay 20 'x'
xdotool key ctrl+s
printf '<p>\x93\xfa\x96\x7b</p>\r\nx' >"$work/expected"
wait_for "the save by the name's bytes" cmp -s "$page" "$work/expected"
[ "$(ls -A "$docs" | wc -l)" -eq 1 ] || fail "the save left other files: $(ls -A "$docs")"
[ "$(program_titles | wc -l)" -eq 1 ] || fail "an error came up: $(program_titles)"

echo "PASS"
