#!/usr/bin/env bash
# Works a copy of the built program as a person would, on the X display this
# runs on (xvfb-run): keys from xdotool, a second clipboard client (xclip),
# a window manager (openbox) whose close request is what the close box sends.
# Usage: e2e_session.sh path/to/bin/zelk
set -euo pipefail

bin_dir=$(cd "$(dirname "$1")" && pwd)
work=$(mktemp -d)
app="$work/app"
docs="$work/docs"
page="$docs/page.html"
mkdir -p "$app" "$docs"

# xdotool and wmctrl read and write window titles in the locale's encoding.
export LC_ALL=C.UTF-8
# Qt's file dialog remembers folders: keep that out of the user's home.
export XDG_CONFIG_HOME="$work/config"

source "$(dirname "${BASH_SOURCE[0]}")/desktop_session.sh"

# "id<TAB>title" of each top-level window of the program.
program_windows() {
    wmctrl -lp 2>/dev/null | awk -v pid="$zelk_pid" '$3 == pid {
        id = $1; sub(/^[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ ?/, ""); print id "\t" $0 }'
}

# The id of the program's window with this exact title, other than $2.
window_titled() {
    program_windows | awk -F '\t' -v title="$1" -v other="${2:-}" \
        '$2 == title && $1 != other { print $1; exit }'
}

has_window_titled() {
    [ -n "$(window_titled "$@")" ]
}

is_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$(($1))" ]
}

# Waits for a window of this title (other than $2) to have the keyboard and
# prints its id.
await_window() {
    wait_for "a window titled '$1'" has_window_titled "$1" "${2:-}"
    local id
    id=$(window_titled "$1" "${2:-}")
    wait_for "'$1' to have the keyboard" is_active "$id"
    echo "$id"
}

title_is() {
    [ "$(program_windows | awk -F '\t' -v id="$1" '$1 == id { print $2 }')" = "$2" ]
}

is_running() {
    kill -0 "$zelk_pid" 2>/dev/null
}

has_rtf_of_zelk() {
    [ "$(xclip -o -selection clipboard -t text/rtf 2>/dev/null | head -c 22)" = '{\rtf1\ansi\ansicpg932' ]
}

clipboard_is() {
    [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]
}

cp932() {
    iconv -f UTF-8 -t CP932
}

expect_bytes() {
    local file=$1 expected=$2
    if ! cmp -s "$file" "$expected"; then
        echo "--- expected" >&2
        od -c "$expected" >&2
        echo "--- got" >&2
        od -c "$file" >&2
        fail "$file does not hold the expected bytes"
    fi
}

# Settings in the forms a person may write by hand: the close writes the
# font and the file name back in its own forms and leaves every other line.
prepared_settings() {
    printf '%s\r\n' '; e2e' '[RtxtCaption]' 'FontName=ＭＳ ゴシック' 'FontSize=12.50' \
        'FontBold=-1' 'FontItalic=0' 'FontStrikethru=false' 'FontUnderline=FALSE' '' \
        '[DataFile]' "Filename=$1" '' '[TextColor]' 'txt=0' 'Tag=16711680' \
        "Tags=<>/=\"'&;" 'Back=16777215' '' '[Sys]' \
        'Filter=HTML ファイル (*.htm;*.html)|*.htm;*.html|すべてのファイル (*.*)|*.*' \
        'TmpFileName=zelktmpfile.tmp'
}

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for "the window manager" has_window_manager

cp "$bin_dir/zelk" "$bin_dir/index.html" "$bin_dir/zelk.hlp" "$app/"
prepared_settings '' | cp932 >"$app/zelk.ini"

# Japanese dialogs whatever the locale.
(cd "$app" && LC_ALL=C LANG=C exec ./zelk) >"$work/zelk.log" 2>&1 &
zelk_pid=$!
pids+=("$zelk_pid")

# The editor has the keyboard from the start.
wait_for "the main window" eval '[ -n "$(program_windows)" ]'
main=$(program_windows | cut -f1 | head -n 1)
wait_for "the main window to have the keyboard" is_active "$main"

xdotool type --delay 20 '<html><body>'
xdotool key Return

# Plain text from another program, pasted: zelk then offers its colored RTF.
pasted='<p>日本語 & text</p>'
printf '%s' "$pasted" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
pids+=($!)
wait_for "xclip to own the clipboard" clipboard_is "$pasted"
xdotool key ctrl+v
wait_for "zelk's RTF on the clipboard" has_rtf_of_zelk
# 日本語 in code page 932 bytes, and "&" in the tag color (the second color).
rtf=$(xclip -o -selection clipboard -t text/rtf)
for code in "\\'93\\'FA" "\\'96\\'7B" "\\'8C\\'EA" '\cf1 &'; do
    grep -qiF -- "$code" <<<"$rtf" || fail "the clipboard's RTF lacks $code: $rtf"
done

xdotool key Return
xdotool type --delay 20 '</body></html>'

# Save as: the file name typed into the dialog; the caption becomes the path.
xdotool key ctrl+shift+s
await_window "名前を付けて保存" >/dev/null
xdotool key ctrl+a
xdotool type --delay 10 "$page"
xdotool key Return
wait_for "the caption to show the saved path" title_is "$main" "$page"

# A new document is code page 932 with the platform's line ending.
printf '%s\n%s\n%s' '<html><body>' "$pasted" '</body></html>' | cp932 >"$work/expected"
expect_bytes "$page" "$work/expected"

# Another program gives the file Windows line endings; reopening it brings
# them in, and a line typed into it takes them.
printf '%s\r\n%s\r\n%s' '<html><body>' "$pasted" '</body></html>' | cp932 >"$page"
wait_for "the main window to have the keyboard" is_active "$main"
xdotool key ctrl+o
await_window "開く" >/dev/null
has_window_titled "Vombrel" && fail "opening after a save asked about unsaved changes"
xdotool key ctrl+a
xdotool type --delay 10 "$page"
xdotool key Return
wait_for "the open dialog to close" eval '! has_window_titled "開く"'
wait_for "the main window to have the keyboard" is_active "$main"

xdotool key ctrl+End Return
xdotool type --delay 20 '<!-- edited -->'

# The live preview, still open when the main window closes, ends with it.
xdotool key ctrl+alt+p
await_window "プレビュー - page.html" >/dev/null

# The close box: the question, Yes, the save dialog with the document's
# name, Yes to replacing it; then the program ends.
wmctrl -i -c "$main"
await_window "Vombrel" >/dev/null
xdotool key y
save_dialog=$(await_window "名前を付けて保存")
xdotool key Return
await_window "名前を付けて保存" "$save_dialog" >/dev/null
xdotool key y
wait_for "zelk to end" eval '! is_running'
status=0
wait "$zelk_pid" || status=$?
[ "$status" -eq 0 ] || fail "zelk ended with status $status"

printf '%s\r\n%s\r\n%s\r\n%s' '<html><body>' "$pasted" '</body></html>' '<!-- edited -->' |
    cp932 >"$work/expected"
expect_bytes "$page" "$work/expected"

prepared_settings "$page" | sed -e 's/^FontSize=.*/FontSize=12.5\r/' \
    -e 's/^FontBold=.*/FontBold=True\r/' -e 's/^FontItalic=.*/FontItalic=False\r/' \
    -e 's/^FontStrikethru=.*/FontStrikethru=False\r/' \
    -e 's/^FontUnderline=.*/FontUnderline=False\r/' | cp932 >"$work/expected"
expect_bytes "$app/zelk.ini" "$work/expected"

echo "PASS"
