#!/usr/bin/env bash
# Pictures of every scene built so far, for looking at, not for the test
# command: starts the store simulator, then the client under xvfb-run, and
# writes PNGs at 1280x800 and at the minimum 820x440, and once at
# QT_SCALE_FACTOR=2, into the folder given (default build/screenshots).
#
# Every dialog and the error list are among them.
#
# A scene whose name begins with "reader" is taken from the reader window,
# over the sample book the tool writes (@BOOK@ in an expression names it).
#
# A new scene joins by a line in SIGNED_OUT (before the sign-in) or SCENES
# (after the first refresh): "name=expression", the expression evaluated in
# the root scene (root functions, ids such as stackView or statusBar, and the
# context objects such as app are in reach).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="${TAMARINDHALL_BUILD_DIR:-$root/build}"
out_dir="${1:-$build_dir/screenshots}"

SIGNED_OUT=(
    "signin="
)
# The dialogs stay open until closed: each dialog's line closes them all first.
CLOSE="askDeleteDialog.close(); askUpdateFileDialog.close(); askFreeSpaceDialog.close(); askUpdateAppDialog.close(); pdfChooseDialog.close(); errorsListDialog.close(); app.updater.downloading = false"
NOTES="<p><b>Tamarindhall 3.3</b> brings:</p><ul><li>Faster downloads with resume</li><li>A clearer library view</li><li>Search in the built-in reader</li></ul><p>Read <a href=\"https://www.tamarindhall.com/notes\">the full notes</a>.</p>"
SCENES=(
    "main="
    "status-error=app.notifyError(4, 'The store refused to rename the collection \"Campaign material for the long winter sessions with the whole group, second edition\": The collection was not found on the server', -1)"
    "status-scan=app.folderScanner.withUI = true; app.libraryScanningStarted()"
    "back-to-reader=app.thePdfBookIsOpened()"
    "settings=rootWindow.showSettings()"
    "details=rootWindow.openBookDetailsSource(0)"
    "main-tiles=stackView.currentItem.children[1].children[0].tileViewActive = true"
    "dialog-update-file=$CLOSE; askUpdateFileDialog.text = L10n.updateFileMessage.arg('Chronicles of the Emberfall Coast - Player Handbook.pdf'); askUpdateFileDialog.open()"
    "dialog-update-file-long=$CLOSE; askUpdateFileDialog.text = L10n.updateFileMessage.arg('Chronicles of the Emberfall Coast - Player Handbook, Revised and Expanded Printing with the Errata of the Second and Third Editions and the Appendices.pdf'); askUpdateFileDialog.open()"
    "dialog-free-space=$CLOSE; askFreeSpaceDialog.open()"
    "dialog-viewer=$CLOSE; pdfChooseDialog.open()"
    "dialog-delete=$CLOSE; askDeleteDialog.open()"
    "dialog-update-app=$CLOSE; askUpdateAppDialog.releaseNotes = '$NOTES'; askUpdateAppDialog.open()"
    "dialog-update-app-downloading=$CLOSE; app.updater.progress = 42; app.updater.downloading = true; askUpdateAppDialog.open()"
    "errors=$CLOSE; app.notifyError(0, 'Connection closed by the store', 0); app.notifyError(1, 'Disk full', 1); app.notifyError(2, 'The file is open in another program', 2); app.notifyError(3, '', 3); app.notifyError(4, 'Failed to rename the collection: Not Found', -1); statusBar.hide(); rootWindow.showErrorsListDialog()"
    "reader-contents-search=$CLOSE; app.bookChanged('@BOOK@'); pdfViewer.setColumns(1); pdfViewer.zoomBoxChosen(6); pdfViewer.showContentsTable(true); pdfViewer.findText('dragon')"
    "reader-two-pages=$CLOSE; app.bookChanged('@BOOK@'); pdfViewer.setColumns(2); pdfViewer.zoomBoxChosen(6); pdfViewer.showContentsTable(true); pdfViewer.findText('dragon')"
    # Last: the notice stays in this main scene until the next refresh ends.
    "first-login=$CLOSE; rootWindow.showFirstLoginInfo()"
)

if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" -j8 --target tamarindhall-screenshots tamarindhall-storesim

source "$root/scripts/storesim.sh"
work=$(mktemp -d)
start_store_simulator "$build_dir" "$work" --long-titles
trap 'kill $store_simulator 2>/dev/null || true; rm -rf "$work"' EXIT
key=$(sed -n 's/^ *application key: *//p' "$work/simulator.log")
# Nothing asks the network whether a newer client exists.
export TAMARINDHALL_UPDATE_URL="file://$work/no-update-information.txt"

args=()
for scene in "${SIGNED_OUT[@]}"; do args+=(--signed-out "$scene"); done
book="$work/Emberfall Coast Guide.pdf"
args+=(--book "$book")
for scene in "${SCENES[@]}"; do args+=(--scene "${scene//@BOOK@/$book}"); done

shoot() { # size suffix [environment...]
    local size=$1 suffix=$2
    shift 2
    local profile="$work/profile-$suffix"
    mkdir -p "$profile/config" "$profile/data" "$profile/Documents"
    env QT_LOGGING_RULES="default.debug=false" HOME="$profile" XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" "$@" \
        xvfb-run -a -s "-screen 0 2800x1800x24" \
        "$build_dir/tools/screenshots/tamarindhall-screenshots" \
        --out "$out_dir" --size "$size" --suffix "$suffix" --key "$key" "${args[@]}"
}

shoot 1280x800 1280x800
shoot 820x440 820x440
shoot 1280x800 1280x800@2x QT_SCALE_FACTOR=2
echo "Pictures in $out_dir"
