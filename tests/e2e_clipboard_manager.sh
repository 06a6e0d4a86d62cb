#!/usr/bin/env bash
# Text another program copied, taken over by zelk for its V conversion,
# outlives zelk when the desktop has a clipboard manager: at exit zelk hands
# the text and its RTF over (the SAVE_TARGETS request of the freedesktop
# clipboard manager convention). Runs the built program on the X display
# this runs on (xvfb-run), with xfce4-clipman as the manager.
# Usage: e2e_clipboard_manager.sh path/to/bin/zelk
set -euo pipefail

bin_dir=$(cd "$(dirname "$1")" && pwd)
work=$(mktemp -d)
app="$work/app"
mkdir -p "$app"

export LC_ALL=C.UTF-8
export XDG_CONFIG_HOME="$work/config"

source "$(dirname "${BASH_SOURCE[0]}")/desktop_session.sh"


# Whether some client owns the CLIPBOARD_MANAGER selection: xclip cannot
# name it, Xlib through ctypes can.
has_clipboard_manager() {
    python3 - <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
display = x.XOpenDisplay(None)
sys.exit(0 if display and x.XGetSelectionOwner(display, x.XInternAtom(display, b"CLIPBOARD_MANAGER", 0)) else 1)
PY
}

main_window() {
    wmctrl -lp 2>/dev/null | awk -v pid="$zelk_pid" '$3 == pid { print $1; exit }'
}

has_main_window() {
    [ -n "$(main_window)" ]
}

has_window_titled() {
    wmctrl -l 2>/dev/null | awk -v title="$1" '{ sub(/^[^ ]+ +[^ ]+ +[^ ]+ ?/, "") } $0 == title { found = 1 } END { exit !found }'
}

is_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$(($1))" ]
}

clipboard_is() {
    [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]
}

has_rtf() {
    xclip -o -selection clipboard -t text/rtf >/dev/null 2>&1
}

is_running() {
    kill -0 "$zelk_pid" 2>/dev/null
}

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for "the window manager" has_window_manager
xfce4-clipman >"$work/clipman.log" 2>&1 &
pids+=($!)
wait_for "the clipboard manager" has_clipboard_manager

cp "$bin_dir/zelk" "$bin_dir/index.html" "$bin_dir/zelk.hlp" "$app/"
cp "$bin_dir/zelk.ini" "$app/"

(cd "$app" && LC_ALL=C LANG=C exec ./zelk) >"$work/zelk.log" 2>&1 &
zelk_pid=$!
pids+=("$zelk_pid")
wait_for "the main window" has_main_window
main=$(main_window)
wait_for "the main window to have the keyboard" is_active "$main"

copied='<p>日本語 & text</p>'
printf '%s' "$copied" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
xclip_pid=$!
pids+=("$xclip_pid")
wait_for "xclip to own the clipboard" clipboard_is "$copied"

# The typed v makes zelk the clipboard's owner, xclip lets go of it.
xdotool key v
wait_for "zelk's RTF on the clipboard" has_rtf
wait_for "xclip to give up the clipboard" eval '! kill -0 "$xclip_pid" 2>/dev/null'
xclip -o -selection clipboard -t text/rtf >"$work/rtf_before"
grep -q '^{\\rtf1' "$work/rtf_before" || fail "no RTF of zelk's on the clipboard"

# The close box; the document is not to be saved.
wmctrl -i -c "$main"
wait_for "the save question" has_window_titled "Vombrel"
xdotool key n
wait_for "zelk to end" eval '! is_running'
status=0
wait "$zelk_pid" || status=$?
[ "$status" -eq 0 ] || fail "zelk ended with status $status"

clipboard_is "$copied" || fail "the text left the clipboard with zelk"
xclip -o -selection clipboard -t text/rtf >"$work/rtf_after" 2>/dev/null ||
    fail "the RTF left the clipboard with zelk"
cmp -s "$work/rtf_before" "$work/rtf_after" || fail "the RTF changed on the way to the manager"
echo "PASS"
