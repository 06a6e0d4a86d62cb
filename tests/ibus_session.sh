#!/usr/bin/env bash
# Runs a test program with a real input method: ibus with Mozc, on a session
# bus of its own, on the X display this runs on (xvfb-run). Mozc refuses to
# run as root, so root runs it all as nobody, in a home of its own.
# Usage: ibus_session.sh path/to/test-program
set -euo pipefail

program=$1

if [ "$(id -u)" -eq 0 ]; then
    home=$(mktemp -d)
    trap 'rm -rf "$home"' EXIT
    # nobody may not read root's copy of the display's key.
    if [ -n "${XAUTHORITY:-}" ]; then
        cp "$XAUTHORITY" "$home/.Xauthority"
        export XAUTHORITY="$home/.Xauthority"
    fi
    chown -R nobody:nogroup "$home"
    status=0
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
        XDG_RUNTIME_DIR=$home/run \
        setpriv --reuid=nobody --regid=nogroup --clear-groups "$0" "$program" || status=$?
    exit "$status"
fi

if [ -z "${IBUS_SESSION_BUS:-}" ]; then
    IBUS_SESSION_BUS=1 exec dbus-run-session -- "$0" "$program"
fi

mkdir -p "${XDG_RUNTIME_DIR:-$HOME/run}"
chmod 700 "${XDG_RUNTIME_DIR:-$HOME/run}"
export LC_ALL=C.UTF-8 QT_IM_MODULE=ibus XMODIFIERS=@im=ibus
ibus-daemon --panel=disable --daemonize --replace
for _ in $(seq 100); do
    ibus list-engine >/dev/null 2>&1 && break
    sleep 0.1
done
ibus engine mozc-jp || true
if [ "$(ibus engine)" != mozc-jp ]; then
    echo "ibus did not take the Mozc engine" >&2
    exit 1
fi
# Mozc's server outlives ibus: end every process of this session, known by
# the home it was given, once the test is done. dbus-run-session ends its
# own bus.
end_session() {
    ibus exit >/dev/null 2>&1 || true
    local environ pid parent
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        parent=$(awk '{ print $4 }' "/proc/$pid/stat" 2>/dev/null) || continue
        if [ "$pid" != $$ ] && [ "$pid" != "$PPID" ] && [ "$parent" != "$PPID" ] && [ -O "$environ" ] \
            && { tr '\0' '\n' <"$environ" | grep -qxF "HOME=$HOME"; } 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
        fi
    done
}
trap end_session EXIT

status=0
"$program" || status=$?
exit "$status"
