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
# A test that fails is run once more on its own, and the first failure stays in
# the output above: the single-instance test has been seen to hang once in many
# full runs, probably when its System V keys (made by ftok from 16 bits of a key file's
# inode) met those of another test running at the same time.
run_ctest() {
    local dir=$1
    shift
    xvfb-run -a -s "-screen 0 1600x1200x24" ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" && return 0
    echo "Running the failed tests of $dir once more, one at a time:"
    xvfb-run -a -s "-screen 0 1600x1200x24" ctest --test-dir "$dir" --output-on-failure --rerun-failed "$@"
}
run_ctest "$asan_dir" || status=1
run_ctest "$tsan_dir" -L tsan --no-tests=ignore || status=1
exit $status
