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
# context objects such as app are in reach). SCENES_RU are shot after a
# start in Russian; SIGNED_OUT and SCENES_DE after a start in German, named
# with "-de" after the size. An interface text (or a zoom figure) that shows
# cut in a picture, or runs under its box's arrow, is named on the standard
# error ("Cut text in ...").
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="${TAMARINDHALL_BUILD_DIR:-$root/build}"
out_dir="${1:-$build_dir/screenshots}"

SIGNED_OUT=(
    "signin="
    "signin-error=stackView.currentItem.startSignIn()"
    "signin-refused=var s = stackView.currentItem; s.email = 'demo@tamarindhall.test'; s.password = 'not the password'; s.startSignIn()"
    "signin-busy=var s = stackView.currentItem; s.email = 'demo@tamarindhall.test'; s.password = 'password'; s.begin()"
)
# The dialogs stay open until closed: each dialog's line closes them all first.
CLOSE="askDeleteDialog.close(); askUpdateFileDialog.close(); askFreeSpaceDialog.close(); askUpdateAppDialog.close(); pdfChooseDialog.close(); errorsListDialog.close(); app.updater.downloading = false"
NOTES="<p><b>Tamarindhall 3.3</b> brings:</p><ul><li>Faster downloads with resume</li><li>A clearer library view</li><li>Search in the built-in reader</li></ul><p>Read <a href=\"https://www.tamarindhall.com/notes\">the full notes</a>.</p>"
# The product with the most files, and its files by row (role 262: the file object).
PRODUCT_FILES="var row = 0, most = 0; for (var r = 0; r < onlineLibrary.rowCount(); ++r) { var c = onlineLibrary.filesCount(r); if (c > most) { most = c; row = r } } var files = onlineLibrary.get(row, 'filesModel'); var file = function(i) { return files.data(files.index(i, 0), 262) };"
# The first products of the view in every action state: one file
# downloaded, an update, a queued download, a failed download; the others
# stay remote. The states are set on the files directly (a download over
# loopback ends before a picture is taken) and set back before the sign-out
# at the end, since the download manager never held these files. Then two
# products selected, in both views.
FILE_OF="function file(row) { var files = libraryModel.get(row, 'filesModel'); return files.data(files.index(0, 0), 262); }"
LIBRARY_STATES="(function() { $FILE_OF file(0).status = 2; file(1).status = 3; file(2).status = 4; file(3).status = 7; file(3).errorMessage = 'The server closed the connection'; })()"
RESET_STATES="(function() { $FILE_OF for (var row = 0; row < 4; ++row) file(row).status = 0; })()"
SELECT_TWO="onlineLibrary.setData(onlineLibrary.index(libraryModel.rowToSource(1), 0), true, 265); onlineLibrary.setData(onlineLibrary.index(libraryModel.rowToSource(4), 0), true, 265)"
# The collection scenes: the collection button's list with two products in
# view selected, one of "Favourites" only and one of no collection: the
# store's collections show partly ("Favourites"), not at all ("Campaign"),
# and all ("To print & bind", which a tick adds both to; its busy mark lasts
# less than a frame against the simulator). Then the filter box open with
# the library's states (the update row, its glow and the collections' cogs).
FIND="function find(item, name) { if (item.objectName === name) return item; for (var i = 0; i < item.children.length; ++i) { var found = find(item.children[i], name); if (found) return found; } return null; }"
PICK="var lists = []; for (var i = 0; i < customCollectionsModel.rowCount(); ++i) lists.push(customCollectionsModel.collectionAt(i)); var favourites = lists.filter(function(c) { return c.name === 'Favourites' })[0]; var picked = [-1, -1]; for (var row = 0; row < libraryModel.size(); ++row) { var id = libraryModel.get(row, 'productId'); var holders = lists.filter(function(c) { return c.containsProduct(id) }); if (picked[0] < 0 && holders.length === 1 && holders[0] === favourites) picked[0] = row; else if (picked[1] < 0 && holders.length === 0) picked[1] = row }"
COLLECTIONS_LIST="(function() { $FIND $PICK libraryModel.unselectFiltered(); picked.forEach(function(row) { onlineLibrary.setData(onlineLibrary.index(libraryModel.rowToSource(row), 0), true, 265) }); find(stackView.currentItem, 'manageCollectionsButton').list.open(); manageCollectionsModel.setData(manageCollectionsModel.index(2, 0), true, manageCollectionsModel.roleType('toggleState')) })()"
FILTER_BOX="(function() { $FIND find(stackView.currentItem, 'manageCollectionsButton').list.close(); libraryModel.unselectFiltered(); app.isInSelectionMode = false; find(stackView.currentItem, 'collectionsInfoComboBox').popup.open() })()"
ZOOM_LIST="(function() { $FIND return find(pdfViewer.contentItem, 'zoomBox').popup })()"
CLOSE_FILTER_BOX="(function() { $FIND find(stackView.currentItem, 'collectionsInfoComboBox').popup.close() })()"
SCENES=(
    "main="
    "status-error=app.notifyError(4, 'The store refused to rename the collection \"Campaign material for the long winter sessions with the whole group, second edition\": The collection was not found on the server', -1)"
    "status-scan=app.folderScanner.withUI = true; app.libraryScanningStarted()"
    "back-to-reader=app.thePdfBookIsOpened()"
    "settings=rootWindow.showSettings()"
    # Another language chosen: the restart notice shows.
    "settings-notice=app.settings.locale = 'ru_RU'; rootWindow.showSettings()"
    "details=rootWindow.openBookDetailsSource(0)"
    # Files in every state: Downloaded, UpdateAvailable, Local, DownloadError, DownloadPaused (with its partial
    # progress) and Queued set on the files as a scan, a failure or an earlier run would leave them, one left
    # Remote; and one Downloading (throttled) through the download manager, as a click starts it.
    "details-files-a=$PRODUCT_FILES var states = [2, 3, 1, 7, 0]; for (var i = 0; i < files.rowCount(); ++i) file(i).status = states[i % 5]; rootWindow.openBookDetailsSource(row)"
    "details-files-b=$PRODUCT_FILES for (var i = 0; i < files.rowCount(); ++i) file(i).status = 0; file(1).downloadProgress = 0.35; file(1).status = 6; file(2).status = 4; app.settings.simultaneousDownloads = 3; file(0).startDownload(); rootWindow.openBookDetailsSource(row)"
    "library-states=$LIBRARY_STATES"
    "main-tiles=stackView.currentItem.children[1].children[0].tileViewActive = true"
    "selection-tiles=$SELECT_TWO"
    "selection-list=stackView.currentItem.children[1].children[0].tileViewActive = false"
    "collections-list=$COLLECTIONS_LIST"
    "collections-filter-box=$FILTER_BOX"
    # The filter box showing the not-downloaded filter (3), whose name is long in German.
    "filter-not-downloaded=$CLOSE_FILTER_BOX; libraryModel.filter = 3"
    "selection-cleared=$CLOSE_FILTER_BOX; libraryModel.filter = 1; libraryModel.unselectFiltered(); app.isInSelectionMode = false; $RESET_STATES"
    "dialog-update-file=$CLOSE; askUpdateFileDialog.text = L10n.updateFileMessage.arg('Chronicles of the Emberfall Coast - Player Handbook.pdf'); askUpdateFileDialog.open()"
    "dialog-update-file-long=$CLOSE; askUpdateFileDialog.text = L10n.updateFileMessage.arg('Chronicles of the Emberfall Coast - Player Handbook, Revised and Expanded Printing with the Errata of the Second and Third Editions and the Appendices.pdf'); askUpdateFileDialog.open()"
    "dialog-free-space=$CLOSE; askFreeSpaceDialog.requiredSpace = '2.4 GB'; askFreeSpaceDialog.availableSpace = '860 MB'; askFreeSpaceDialog.open()"
    "dialog-viewer=$CLOSE; pdfChooseDialog.open()"
    "dialog-delete=$CLOSE; askDeleteDialog.open()"
    "dialog-update-app=$CLOSE; askUpdateAppDialog.releaseNotes = '$NOTES'; askUpdateAppDialog.open()"
    "dialog-update-app-downloading=$CLOSE; app.updater.progress = 42; app.updater.downloading = true; askUpdateAppDialog.open()"
    "errors=$CLOSE; app.notifyError(0, 'Connection closed by the store', 0); app.notifyError(1, 'Disk full', 1); app.notifyError(2, 'The file is open in another program', 2); app.notifyError(3, '', 3); app.notifyError(4, 'Failed to rename the collection: Not Found', -1); statusBar.hide(); rootWindow.showErrorsListDialog()"
    "reader-contents-search=$CLOSE; app.bookChanged('@BOOK@'); pdfViewer.setColumns(1); pdfViewer.zoomBoxChosen(6); pdfViewer.showContentsTable(true); pdfViewer.findText('dragon')"
    "reader-two-pages=$CLOSE; app.bookChanged('@BOOK@'); pdfViewer.setColumns(2); pdfViewer.zoomBoxChosen(6); pdfViewer.showContentsTable(true); pdfViewer.findText('dragon')"
    # The contents with the keys: the second chapter open and its second
    # section the current row.
    "reader-contents-current=$CLOSE; app.bookChanged('@BOOK@'); pdfViewer.closeSearchPanel(); pdfViewer.setColumns(1); pdfViewer.showContentsTable(true); (function() { $FIND var tree = find(pdfViewer.contentItem, 'contentsTree'); tree.expand(pdfContentsModel.index(1, 0)); tree.forceActiveFocus(); tree.moveCurrentTo(3) })()"
    # The zoom list open, with its percentages and the two fits' icons; then
    # 100 % after a fit to the width, the page as wide as the view.
    "reader-zoom-list=$CLOSE; app.bookChanged('@BOOK@'); pdfViewer.closeSearchPanel(); pdfViewer.setColumns(1); pdfViewer.showContentsTable(false); $ZOOM_LIST.open()"
    "reader-100-after-fit=$CLOSE; $ZOOM_LIST.close(); app.bookChanged('@BOOK@'); pdfViewer.zoomBoxChosen(6); pdfViewer.zoomBoxChosen(3)"
    # Every zoom of the list in the box, then the reader at its minimum size
    # with its panels open (it keeps that size from then on).
    "reader-zoom-25=$CLOSE; $ZOOM_LIST.close(); app.bookChanged('@BOOK@'); pdfViewer.zoomBoxChosen(0)"
    "reader-zoom-50=$CLOSE; $ZOOM_LIST.close(); app.bookChanged('@BOOK@'); pdfViewer.zoomBoxChosen(1)"
    "reader-zoom-75=$CLOSE; $ZOOM_LIST.close(); app.bookChanged('@BOOK@'); pdfViewer.zoomBoxChosen(2)"
    "reader-zoom-100=$CLOSE; $ZOOM_LIST.close(); app.bookChanged('@BOOK@'); pdfViewer.zoomBoxChosen(3)"
    "reader-zoom-150=$CLOSE; $ZOOM_LIST.close(); app.bookChanged('@BOOK@'); pdfViewer.zoomBoxChosen(4)"
    "reader-zoom-200=$CLOSE; $ZOOM_LIST.close(); app.bookChanged('@BOOK@'); pdfViewer.zoomBoxChosen(5)"
    "reader-minimum=$CLOSE; $ZOOM_LIST.close(); app.bookChanged('@BOOK@'); pdfViewer.width = pdfViewer.minimumWidth; pdfViewer.height = pdfViewer.minimumHeight; pdfViewer.setColumns(2); pdfViewer.zoomBoxChosen(5); pdfViewer.showContentsTable(true); pdfViewer.findText('dragon')"
    # Last: the notice stays in this main scene until the next refresh ends.
    "first-login=$CLOSE; rootWindow.showFirstLoginInfo()"
)
SCENES_RU=(
    "settings-notice-ru=app.settings.locale = 'en_US'; rootWindow.showSettings()"
)
# Every scene once more in German, whose texts are the longest of the seven
# languages: a text cut short shows there first.
SCENES_DE=("${SCENES[@]}")

if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" -j8 --target tamarindhall-screenshots tamarindhall-storesim

source "$root/scripts/storesim.sh"
work=$(mktemp -d)
# Throttled, so that a download shows its progress.
start_store_simulator "$build_dir" "$work" --long-titles --throttle 200000
trap 'kill $store_simulator 2>/dev/null || true; rm -rf "$work"' EXIT
key=$(sed -n 's/^ *application key: *//p' "$work/simulator.log")
# Nothing asks the network whether a newer client exists.
export TAMARINDHALL_UPDATE_URL="file://$work/no-update-information.txt"

args=()
for scene in "${SIGNED_OUT[@]}"; do args+=(--signed-out "$scene"); done
book="$work/Emberfall Coast Guide.pdf"
args+=(--book "$book")
for scene in "${SCENES[@]}"; do args+=(--scene "${scene//@BOOK@/$book}"); done
args_ru=()
for scene in "${SCENES_RU[@]}"; do args_ru+=(--scene "$scene"); done
args_de=(--book "$book")
for scene in "${SIGNED_OUT[@]}"; do args_de+=(--signed-out "$scene"); done
for scene in "${SCENES_DE[@]}"; do args_de+=(--scene "${scene//@BOOK@/$book}"); done

shoot() { # size suffix locale [environment...]; the scenes of "${scene_args[@]}"
    local size=$1 suffix=$2 locale=$3
    shift 3
    local profile="$work/profile-$suffix-$locale"
    mkdir -p "$profile/config/Veltranor" "$profile/data" "$profile/Documents"
    # The language the client starts in.
    printf '[General]\napplicationLocale=%s\n' "$locale" >"$profile/config/Veltranor/Tamarindhall.conf"
    env QT_LOGGING_RULES="default.debug=false" HOME="$profile" XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" "$@" \
        xvfb-run -a -s "-screen 0 2800x1800x24" \
        "$build_dir/tools/screenshots/tamarindhall-screenshots" \
        --out "$out_dir" --size "$size" --suffix "$suffix" --key "$key" "${scene_args[@]}"
}

scene_args=("${args[@]}")
shoot 1280x800 1280x800 en_US
shoot 820x440 820x440 en_US
shoot 1280x800 1280x800@2x en_US QT_SCALE_FACTOR=2
scene_args=("${args_ru[@]}")
shoot 1280x800 1280x800 ru_RU
shoot 820x440 820x440 ru_RU
shoot 1280x800 1280x800@2x ru_RU QT_SCALE_FACTOR=2
scene_args=("${args_de[@]}")
shoot 1280x800 1280x800-de de_DE
shoot 820x440 820x440-de de_DE
shoot 1280x800 1280x800@2x-de de_DE QT_SCALE_FACTOR=2
echo "Pictures in $out_dir"
