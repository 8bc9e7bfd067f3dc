#!/usr/bin/env bash
# Sets everything up and runs every test: the whole suite under AddressSanitizer
# and UndefinedBehaviorSanitizer, the threaded parts again under
# ThreadSanitizer. Scenes render under Xvfb with Mesa; everything runs inside a
# private D-Bus session with an unlocked keyring for the credential tests.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
asan_dir="$root/build-asan"
tsan_dir="$root/build-tsan"

"$root/scripts/setup.sh" "$asan_dir" -DTAMARINDHALL_SANITIZERS=address,undefined -DTAMARINDHALL_BUILD_BENCH=ON
cmake -S "$root" -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAMARINDHALL_SANITIZERS=thread -DTAMARINDHALL_BUILD_BENCH=OFF >/dev/null
cmake --build "$tsan_dir" --parallel "$(nproc)" --target tsan_tests

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp"

exec dbus-run-session -- "$root/scripts/test-session.sh" "$asan_dir" "$tsan_dir"
