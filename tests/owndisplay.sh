#!/usr/bin/env bash
# Runs a test on an X display of its own. Xvfb picks a free display number
# itself (-displayfd), so tests started at the same moment never race for one.
# The screen is 1280 x 1024 pixels, or TAMARINDHALL_TEST_SCREEN ("WxH").
set -u
fifo_dir=$(mktemp -d)
trap 'rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/displayfd"
Xvfb -displayfd 3 -screen 0 "${TAMARINDHALL_TEST_SCREEN:-1280x1024}x24" -nolisten tcp 3>"$fifo_dir/displayfd" 2>/dev/null &
xvfb_pid=$!
read -r -t 30 display <"$fifo_dir/displayfd" || { echo "Xvfb did not start" >&2; kill "$xvfb_pid" 2>/dev/null; exit 1; }
DISPLAY=":$display" XAUTHORITY= "$@"
status=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $status
