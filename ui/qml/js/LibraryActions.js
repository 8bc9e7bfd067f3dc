.pragma library

// The action a product offers, from its file list's flags, in this order of
// precedence: "error", "downloading", "refresh", "downloaded" (the list view
// only) and "initial".
function actionState(files, listView) {
    if (!files)
        return "initial"
    if (files.anyFileIsErrored)
        return "error"
    if (files.anyFileIsDownloading)
        return "downloading"
    if (files.anyFileUpdateAvailable)
        return "refresh"
    if (listView && files.anyFilesDownloaded)
        return "downloaded"
    return "initial"
}

function actionIcon(state) {
    switch (state) {
    case "error":
        return "qrc:///icons/exclamation-triangle_red.svg"
    case "downloading":
        return "qrc:///icons/loading_blue.svg"
    case "downloaded":
        return "qrc:///icons/info_gray.svg"
    default:
        return "qrc:///icons/download_white.svg"
    }
}

// What a click on the action button does outside selection mode: "download",
// "update", "details" or "errorTip".
function clickAction(state) {
    switch (state) {
    case "initial":
        return "download"
    case "refresh":
        return "update"
    case "error":
        return "errorTip"
    default:
        return "details"
    }
}

// Covers and thumbnails come from the store: only web addresses are loaded,
// through the image provider "title", which keeps them on disk.
function webImage(address) {
    var text = address ? String(address) : ""
    return /^https?:\/\//i.test(text) ? "image://title/" + text : ""
}
