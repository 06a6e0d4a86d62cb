# Sourced by the scripts that work the built program on an X display: the
# processes they start, their clean-up, failure report and polling. The
# script sets work (its temporary folder) first; zelk's output goes to
# $work/zelk.log.

pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- windows" >&2
    wmctrl -lp >&2 || true
    echo "--- zelk's output" >&2
    tail -n 20 "$work/zelk.log" >&2 || true
    exit 1
}

has_window_manager() {
    wmctrl -m >/dev/null 2>&1
}

# Polls a command for up to a minute: the browser engine can be slow to start.
wait_for() {
    local what=$1
    shift
    for _ in $(seq 600); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    fail "timed out waiting for $what"
}
