.pragma library

// Search highlights over the reader's page images: a translucent box per text
// rectangle of a hit, blue for every hit and green for the current one. The
// provider gives each page's rectangles as fractions of the page; a current
// hit's x carries 1000 more.

var highlightOpacity = 0.2
var regularColor = 'blue'
var currentColor = 'green'
var lastImplicitWidth = 0
var lastImplicitHeight = 0
var currentPage = -1
var currentPosition = -1
// Boxes of the current highlighted page by hit start (several per hit when
// the hit spans lines).
var currentPageBoxes = ({})
var currentBoxes = []

function isBox(item) {
    return item && item.opacity === highlightOpacity && item.objectName === "pdfHighlight"
}

// Destroys the boxes among the item's children, at any depth.
function deleteBoxes(item) {
    if (!item)
        return
    for (var i = item.children.length - 1; i >= 0; --i) {
        var child = item.children[i]
        if (isBox(child)) {
            // Out of the page at once; destroyed later.
            child.visible = false
            child.parent = null
            child.destroy()
        }
        else
            deleteBoxes(child)
    }
}

function paint(boxes, colour) {
    for (var i = 0; i < boxes.length; ++i)
        boxes[i].color = colour
}

// Draws the page's boxes in its delegate (rootItem), replacing the old ones.
function createHighlighting(rootItem, pdfium, pageNumber) {
    if (!rootItem || !rootItem.modelPageLink)
        return
    var list = pdfium.getHighlightRectangles(rootItem.modelPageLink)
    var placeholder = rootItem.children.length > 0 ? rootItem.children[0] : null
    var loader = placeholder && placeholder.children.length > 0 ? placeholder.children[0] : null
    if (!loader)
        return
    deleteBoxes(rootItem)
    var implicitWidth = loader.implicitWidth
    var implicitHeight = loader.implicitHeight
    if (implicitWidth === 0 && list.length > 0 && lastImplicitWidth > 0) {
        implicitWidth = lastImplicitWidth
        implicitHeight = lastImplicitHeight
    }
    if (implicitWidth > 10) {
        lastImplicitWidth = implicitWidth
        lastImplicitHeight = implicitHeight
    }
    if (implicitWidth <= 0 || implicitHeight <= 0 || loader.width <= 0)
        return
    var itemWidth = loader.width
    var itemHeight = itemWidth * implicitHeight / implicitWidth
    var offset = (loader.height - itemHeight) / 2
    if (pageNumber === currentPage)
        currentPageBoxes = ({})
    for (var i = 0; i < list.length; ++i) {
        var rect = list[i].rect
        var position = list[i].searchPos
        var x = rect.x
        var current = x > 100
        if (current) {
            x -= 1000
            if (pageNumber !== currentPage)
                currentPageBoxes = ({})
            currentPage = pageNumber
            currentPosition = position
            currentBoxes = []
        }
        var box = Qt.createQmlObject("import QtQuick 2.15; Rectangle { objectName: \"pdfHighlight\" }",
                                     rootItem, "PdfItemHighlighting")
        box.x = x * itemWidth
        box.y = rect.y * itemHeight + offset
        box.width = rect.width * itemWidth
        box.height = rect.height * itemHeight
        box.color = current ? currentColor : regularColor
        box.z = 1
        box.opacity = highlightOpacity
        if (pageNumber === currentPage) {
            if (!currentPageBoxes[position])
                currentPageBoxes[position] = []
            currentPageBoxes[position].push(box)
        }
        if (current)
            currentBoxes.push(box)
    }
}

// The current hit moved to searchPos of pageNumber: recolour on the same
// page, redraw the visible pages otherwise.
function moveHightlighting(pageNumber, searchPos, gridView, pdfium) {
    if (pageNumber === currentPage && currentPage >= 0) {
        paint(currentBoxes, regularColor)
        var boxes = currentPageBoxes[searchPos]
        if (boxes) {
            paint(boxes, currentColor)
            currentBoxes = boxes
            currentPosition = searchPos
        }
        return
    }
    updateHighlightings(gridView, pdfium)
}

// Forgets every box and asks for the rectangles of the visible pages anew.
function updateHighlightings(gridView, pdfium) {
    currentPageBoxes = ({})
    currentBoxes = []
    currentPage = -1
    currentPosition = -1
    if (!gridView || !gridView.contentItem)
        return
    var children = gridView.contentItem.children
    for (var i = 0; i < children.length; ++i) {
        var child = children[i]
        if (!child.visible || child.modelPageLink === undefined)
            continue
        deleteBoxes(child)
        if (child.modelPageLink !== "")
            pdfium.makeTheHighlightings(child.modelPageLink)
    }
}
