#!/usr/bin/env bash
# The built program killed with SIGKILL while text is unsaved, as a crash
# or a power cut would end it: the next start offers the text back, and
# saved it gives the bytes the document would have had.
# Usage: e2e_recovery.sh path/to/bin/zelk
set -euo pipefail

bin_dir=$(cd "$(dirname "$1")" && pwd)
work=$(mktemp -d)
app="$work/app"
docs="$work/docs"
rec="$work/data/zelk/recovery"
mkdir -p "$app" "$docs"
export LC_ALL=C.UTF-8
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"

source "$(dirname "${BASH_SOURCE[0]}")/desktop_session.sh"

# The id of the window of process $1 whose caption is $2.
window_of() {
    wmctrl -lp 2>/dev/null | awk -v pid="$1" -v title="$2" '$3 == pid {
        id = $1; sub(/^[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ ?/, ""); if ($0 == title) { print id; exit } }'
}
windows_of() {
    wmctrl -lp 2>/dev/null | awk -v pid="$1" '$3 == pid' | wc -l
}
has_window() {
    [ -n "$(window_of "$1" "$2")" ]
}
has_question() {
    [ "$(windows_of "$1")" -ge 2 ]
}
is_active() {
    [ -n "$1" ] && [ "$(xdotool getactivewindow 2>/dev/null)" = "$(($1))" ]
}
# Waits for process $1's window captioned $2 and for it to have the keyboard.
wait_active() {
    wait_for "the window \"$2\" of $1" has_window "$1" "$2"
    local id
    id=$(window_of "$1" "$2")
    wait_for "the window \"$2\" to have the keyboard" is_active "$id"
}
# Waits for process $1's question over its main window and for it to have the keyboard.
wait_question() {
    wait_for "a question of $1" has_question "$1"
    local id
    id=$(wmctrl -lp | awk -v pid="$1" '$3 == pid { id = $1 } END { print id }')
    wait_for "the question to have the keyboard" is_active "$id"
}
start_zelk() {
    (cd "$docs" && exec "$app/zelk" "$@") >>"$work/zelk.log" 2>&1 &
    zelk_pid=$!
    pids+=("$zelk_pid")
}
# Kills zelk as a crash would, and waits until it is gone: until its parent
# reaps it, a killed zelk counts as running, and the next start offers
# nothing of it.
kill_zelk() {
    kill -KILL "$@"
    for pid in "$@"; do
        wait "$pid" 2>/dev/null || true
    done
}
recovery_files() {
    find "$rec" -maxdepth 1 -name '*.recovery' 2>/dev/null | wc -l
}

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for "the window manager" has_window_manager
cp "$bin_dir/zelk" "$bin_dir/index.html" "$bin_dir/zelk.hlp" "$bin_dir/zelk.ini" "$app/"

# 1. A new document, killed a little more than a second after the last key.
start_zelk
wait_active "$zelk_pid" "zelk"
xdotool type --delay 20 '<p>hello</p>'
xdotool key Return
xdotool type --delay 20 'x'
sleep 1.2
kill_zelk "$zelk_pid"
[ "$(recovery_files)" -eq 1 ] || fail "no recovery file after the kill"
file=$(find "$rec" -maxdepth 1 -name '*.recovery')
grep -qF -- "$(printf 'text: 14\n<p>hello</p>\nx\nend')" "$file" || fail "the recovery file lacks the text"
[ "$(stat -c %a "$file")" = 600 ] || fail "recovery file mode $(stat -c %a "$file")"
[ "$(stat -c %a "$rec")" = 700 ] || fail "recovery folder mode $(stat -c %a "$rec")"

start_zelk
wait_question "$zelk_pid"
xdotool key Return
wait_active "$zelk_pid" "zelk"
xdotool key ctrl+s
wait_for "the save dialog" eval '[ "$(windows_of "$zelk_pid")" -ge 2 ]'
sleep 0.5
xdotool type --delay 20 "$docs/new.html"
xdotool key Return
wait_for "the restored text saved" eval 'cmp -s "$docs/new.html" <(printf "<p>hello</p>\nx")'
wait_for "the recovery file to go after the save" eval '[ "$(recovery_files)" -eq 0 ]'
wmctrl -ic "$(window_of "$zelk_pid" "$docs/new.html")"
wait_for "zelk to close" eval '! kill -0 "$zelk_pid" 2>/dev/null'
[ -z "$(ls -A "$rec")" ] || fail "a normal close left $(ls -A "$rec")"

# A zelk killed with nothing unsaved leaves only its lock, which the next start drops.
start_zelk
wait_active "$zelk_pid" "zelk"
kill_zelk "$zelk_pid"
start_zelk
wait_active "$zelk_pid" "zelk"
sleep 1
[ "$(windows_of "$zelk_pid")" -eq 1 ] || fail "a start after a kill with nothing unsaved asked something"
[ "$(find "$rec" -name '*.lock' | wc -l)" -eq 1 ] || fail "a dead zelk's lock stayed: $(ls -A "$rec")"
wmctrl -ic "$(window_of "$zelk_pid" "zelk")"
wait_for "zelk to close" eval '! kill -0 "$zelk_pid" 2>/dev/null'

# 2. An opened code page 932 file with CR LF; its encoding and line ending come back.
page="$docs/page.html"
printf '<p>\x93\xfa\x96\x7b</p>\r\n' >"$page"
start_zelk page.html
wait_active "$zelk_pid" "$page"
xdotool key ctrl+End Return
xdotool type --delay 20 'y'
sleep 1.2
kill_zelk "$zelk_pid"
cmp -s "$page" <(printf '<p>\x93\xfa\x96\x7b</p>\r\n') || fail "the kill changed the document's file"

start_zelk
wait_question "$zelk_pid"
xdotool key Return
wait_active "$zelk_pid" "$page"
xdotool key ctrl+s
wait_for "the restored text saved in code page 932" \
    cmp -s "$page" <(printf '<p>\x93\xfa\x96\x7b</p>\r\n\r\ny')
wait_for "the recovery file to go after the save" eval '[ "$(recovery_files)" -eq 0 ]'

# 3. No sets the file aside; a second zelk started while one runs asks nothing.
xdotool type --delay 20 'z'
wait_for "the text kept" eval '[ "$(recovery_files)" -eq 1 ]'
first=$zelk_pid
start_zelk
second=$zelk_pid
wait_active "$second" "zelk"
sleep 1
[ "$(windows_of "$second")" -eq 1 ] || fail "the second zelk asked something"
xdotool type --delay 20 'w'
wait_for "both texts kept" eval '[ "$(recovery_files)" -eq 2 ]'
sleep 1.2
kill_zelk "$first" "$second"

# 4. Two files: each is offered, the second by a new zelk.
start_zelk
wait_question "$zelk_pid"
xdotool key alt+n
wait_for "the declined file set aside" eval '[ "$(find "$rec/set-aside" -name "*.recovery" | wc -l)" -eq 1 ]'
wait_for "a new zelk to offer the other file" \
    eval '[ -n "$(wmctrl -lp | awk -v pid="$zelk_pid" '\''$3 != pid && / zelk$/'\'')" ]'
next=$(wmctrl -lp | awk -v pid="$zelk_pid" '$3 != pid && / zelk$/ { print $3; exit }')
pids+=("$next")
wait_question "$next"
xdotool key Return
wait_active "$next" "$page"
[ "$(recovery_files)" -eq 1 ] || fail "the restored text is not kept by the new zelk"

echo "PASS"
