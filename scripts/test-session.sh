#!/usr/bin/env bash
# Inside the private D-Bus session: unlock a keyring, start a display, run CTest.
set -euo pipefail
asan_dir=$1
tsan_dir=$2

# A throw-away keyring: a password on standard input creates and unlocks the
# login keyring of this session's Secret Service (an empty one creates none).
keyring_home=$(mktemp -d)
trap 'rm -rf "$keyring_home"' EXIT
printf 'throwaway' | XDG_DATA_HOME="$keyring_home" gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || \
    echo "warning: gnome-keyring-daemon did not start; the real keychain test will skip"

jobs=$(nproc)
status=0
xvfb-run -a -s "-screen 0 1600x1200x24" ctest --test-dir "$asan_dir" --output-on-failure -j "$jobs" || status=1
xvfb-run -a -s "-screen 0 1600x1200x24" ctest --test-dir "$tsan_dir" --output-on-failure -j "$jobs" -L tsan --no-tests=ignore || status=1
exit $status
