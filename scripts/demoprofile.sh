# Sourced by the run command.
#
# use_demo_profile PROFILE_DIR makes the client that this shell starts keep
# everything in PROFILE_DIR: its settings (config/), its application data
# (data/: library cache, logs) and its documents folder (Documents/, where the
# default library folder lies), so that "Download all" in the demo never
# writes into the user's own documents, and its downloads folder (Downloads/).
# The program's own default, the documents folder's Tamarindhall, is kept.
use_demo_profile() {
    local profile=$1
    mkdir -p "$profile/config" "$profile/data" "$profile/Documents" "$profile/Downloads"
    profile=$(cd "$profile" && pwd)
    export XDG_CONFIG_HOME="$profile/config"
    export XDG_DATA_HOME="$profile/data"
    # The standard folders of the XDG user directories, read from the
    # configuration folder; the paths are taken as they are written.
    printf 'XDG_DOCUMENTS_DIR="%s"\nXDG_DOWNLOAD_DIR="%s"\n' "$profile/Documents" "$profile/Downloads" \
        > "$XDG_CONFIG_HOME/user-dirs.dirs"
}
