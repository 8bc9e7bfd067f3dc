# Sourced by the scripts that run the client against the store simulator.
#
# start_store_simulator BUILD_DIR WORK_DIR [SIMULATOR OPTIONS...]
# starts the simulator in the background, its output in WORK_DIR/simulator.log,
# waits for its address and points the client's store addresses at it. Sets
# store_simulator (the process id) and store_address; the caller kills the
# process when it ends. Fails when the simulator does not listen (its port
# taken, say).
start_store_simulator() {
    local build_dir=$1 work_dir=$2
    shift 2
    "$build_dir/tools/storesim/tamarindhall-storesim" --address-file "$work_dir/address" "$@" \
        > "$work_dir/simulator.log" &
    store_simulator=$!
    for _ in $(seq 100); do
        [ -s "$work_dir/address" ] && break
        kill -0 "$store_simulator" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$work_dir/address" ] || return 1
    store_address=$(cat "$work_dir/address")
    export TAMARINDHALL_SITE_URL="$store_address"
    export TAMARINDHALL_API_URL="$store_address"
    export TAMARINDHALL_UPDATE_URL="$store_address/library-client/current-version-linux.txt"
}
