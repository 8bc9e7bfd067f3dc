#!/usr/bin/env bash
# Sets everything up, starts the store simulator with its sample library and
# runs the client against it, with a profile of its own under
# ~/.local/share/tamarindhall-demo or TAMARINDHALL_DEMO_PROFILE: settings,
# library cache, logs and the library folder (the profile's
# Documents/Tamarindhall); the user's real settings and documents stay
# untouched.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$root/build"
"$root/scripts/setup.sh" "$build_dir" -DTAMARINDHALL_BUILD_TESTS=OFF -DTAMARINDHALL_BUILD_BENCH=OFF

source "$root/scripts/demoprofile.sh"
source "$root/scripts/storesim.sh"
profile="${TAMARINDHALL_DEMO_PROFILE:-$HOME/.local/share/tamarindhall-demo}"
mkdir -p "$profile"
work=$(mktemp -d)
trap 'kill ${store_simulator:-} 2>/dev/null || true; rm -rf "$work"' EXIT
# The store keeps its address from run to run, as a real store does: the
# profile's library cache holds the addresses of the covers. Another port
# only when that one is taken.
port_file="$profile/store-port"
port=$(cat "$port_file" 2>/dev/null || true)
if ! start_store_simulator "$build_dir" "$work" --port "${port:-0}"; then
    start_store_simulator "$build_dir" "$work" --port 0
fi
echo "${store_address##*:}" > "$port_file"
cat "$work/simulator.log"

use_demo_profile "$profile"

client=("$build_dir/app/tamarindhall" "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: running the client under xvfb-run."
    client=(xvfb-run -a -s "-screen 0 1600x1200x24" "${client[@]}")
fi
"${client[@]}"
