#!/usr/bin/env bash
# Inside the private D-Bus session: unlock a keyring, start a display, run CTest.
set -euo pipefail
asan_dir=$1
tsan_dir=$2

# A throw-away keyring: a password on standard input creates and unlocks the
# login keyring of this session's Secret Service (an empty one creates none).
keyring_home=$(mktemp -d)
# The dynamic loader's record of every process the tests start, one file per
# process: what each loaded and unloaded.
loader_log=$(mktemp -d)
trap 'rm -rf "$keyring_home" "$loader_log"' EXIT
printf 'throwaway' | XDG_DATA_HOME="$keyring_home" gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || \
    echo "warning: gnome-keyring-daemon did not start; the real keychain test will skip"

jobs=$(nproc)
status=0
rerun=()
# A test that fails is run once more on its own, and the first failure stays in
# the output above. A test that passes only then is still a fault to mend: the
# run names each one on its last line.
run_ctest() {
    local dir=$1
    shift
    local failed="$dir/Testing/Temporary/LastTestsFailed.log"
    rm -f "$failed"
    LD_DEBUG=files LD_DEBUG_OUTPUT="$loader_log/ld" \
        xvfb-run -a -s "-screen 0 1600x1200x24" ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" && return 0
    local names=()
    [ -f "$failed" ] && mapfile -t names < <(cut -d: -f2 "$failed")
    echo "Running the failed tests of $dir once more, one at a time:"
    LD_DEBUG=files LD_DEBUG_OUTPUT="$loader_log/ld" \
        xvfb-run -a -s "-screen 0 1600x1200x24" ctest --test-dir "$dir" --output-on-failure --rerun-failed "$@" || return 1
    rerun+=("${names[@]}")
}
run_ctest "$asan_dir" || status=1
run_ctest "$tsan_dir" -L tsan --no-tests=ignore || status=1

# Leak reports name the module of each allocation only while it is loaded, and
# the suppressions of the GL driver's allocations match by that name: no
# sanitizer process may unload a GL driver (tests/sanitizer/keepmodules.cpp
# sees to it). Checked on every run, since whether Mesa unloads its driver
# differs from machine to machine.
"$(dirname "${BASH_SOURCE[0]}")/check-loader-log.sh" "$loader_log" || status=1

if [ ${#rerun[@]} -gt 0 ]; then
    echo "Passed only when run again (a fault to mend): ${rerun[*]}"
fi
exit $status
