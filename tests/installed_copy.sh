#!/usr/bin/env bash
# Installs the build into a temporary prefix that its user cannot write, as
# a package would, and works that copy as a normal user (nobody, when this
# runs as root) on an X display of its own: started with a file on its
# command line, it shows the file, takes a typed character, saves with
# Ctrl+S and closes; the settings land in the user's config folder.
# Usage: installed_copy.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$1
source=$2
work=$(mktemp -d)
chmod 755 "$work"
prefix="$work/usr"
home="$work/home"
page="$home/ページ.html"

source "$(dirname "${BASH_SOURCE[0]}")/desktop_session.sh"

export LC_ALL=C.UTF-8
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/zelk share/zelk/zelk.ini share/zelk/index.html share/zelk/zelk.hlp \
    share/applications/zelk.desktop share/icons/hicolor/scalable/apps/zelk.svg; do
    [ -f "$prefix/$file" ] || fail "the installation lacks $file"
done
grep -qx 'Exec=zelk %f' "$prefix/share/applications/zelk.desktop" || fail "no Exec=zelk %f"

mkdir -p "$home"
printf '<p>a</p>\r\n' >"$page"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

# A display of its own, open to the other user.
display=""
for n in $(seq 140 180); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        display=":$n"
        break
    fi
done
[ -n "$display" ] || fail "no free X display number"
Xvfb "$display" -ac -screen 0 1280x800x24 >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
wait_for "the X server" xdotool getdisplaygeometry >/dev/null 2>&1
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for "the window manager" wmctrl -m >/dev/null 2>&1

(cd "$home" && exec env -u XDG_CONFIG_HOME HOME="$home" QT_QPA_PLATFORM=xcb \
    "${as_user[@]}" "$prefix/bin/zelk" ページ.html) >"$work/zelk.log" 2>&1 &
zelk_pid=$!
pids+=("$zelk_pid")

main_window() {
    wmctrl -lp 2>/dev/null | awk -v pid="$zelk_pid" -v title="$page" '$3 == pid {
        id = $1; sub(/^[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ ?/, ""); if ($0 == title) print id }'
}
wait_for "the window titled with the file's path" eval '[ -n "$(main_window)" ]'
main=$(main_window)
wmctrl -i -a "$main"
wait_for "the window to have the keyboard" eval '[ "$(xdotool getactivewindow)" = "$((main))" ]'

xdotool type --delay 20 'b'
xdotool key ctrl+s
printf 'b<p>a</p>\r\n' >"$work/expected"
saved() { cmp -s "$page" "$work/expected"; }
wait_for "Ctrl+S to write the file" saved

wmctrl -i -c "$main"
wait_for "the program to end" eval '! kill -0 "$zelk_pid" 2>/dev/null'
wait "$zelk_pid" || fail "zelk exited with $?"

settings="$home/.config/zelk/zelk.ini"
[ -f "$settings" ] || fail "no settings in the user's config folder"
grep -q "FontSize=10.5" "$settings" || fail "the font was not stored"
# The copy came from the prepared file, found in ../share/zelk.
LC_ALL=C grep -qF "$(LC_ALL=C grep '^Filter=' "$prefix/share/zelk/zelk.ini")" "$settings" ||
    fail "the user's settings are no copy of the prepared ones"
# The settings file is code page 932.
stored_name=$(printf 'Filename=%s' "$page" | iconv -f UTF-8 -t CP932)
LC_ALL=C grep -qF "$stored_name" "$settings" || fail "the opened file's name was not stored"
cmp -s "$prefix/share/zelk/zelk.ini" "$source/resources/zelk.ini" ||
    fail "the prepared settings were changed"
user=${as_user:+nobody}
echo "the installed copy opened, edited, saved and closed the file as ${user:-$(id -un)}"
