.pragma library

// A store's text that holds markup: shown as rich text it would turn bold
// and fetch an image from the address.
var markup = "<b>Bold</b> Press <img src=\"http://127.0.0.1:9/cover.png\"> & Sons"

// The width the text takes in the item's font when every character shows as
// it stands, markup included.
function plainWidth(item, text) {
    var metrics = Qt.createQmlObject("import QtQuick 2.15; TextMetrics {}", item)
    metrics.font = item.font
    metrics.text = text
    var width = metrics.advanceWidth
    metrics.destroy()
    return width
}

// Whether the Text item shows the text as it stands: its natural width is that
// of every character (rich or styled text drops the tags and draws the rest).
function showsPlain(item, text) {
    return item.text === text && Math.abs(item.implicitWidth - plainWidth(item, text)) <= 2
}

// The Text items in the item's visual tree that hold the text.
function textsHolding(item, text) {
    var found = []
    var queue = [item]
    while (queue.length > 0) {
        var next = queue.shift()
        if (next.text === text && next.textFormat !== undefined && next.font !== undefined)
            found.push(next)
        for (var i = 0; i < next.children.length; ++i)
            queue.push(next.children[i])
    }
    return found
}
