#!/bin/sh
# Compiler launcher of the layer checks: runs the compile given after the
# result's path and keeps what it printed and its exit status there, so that
# one build of every check gives each its own result to read.
result=$1
shift
"$@" >"$result.log" 2>&1
status=$?
echo "$status" >"$result.status"
cat "$result.log" >&2
exit "$status"
