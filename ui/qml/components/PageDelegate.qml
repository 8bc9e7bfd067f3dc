import QtQuick 2.15

// One page of the reader's grid: a grey placeholder the size of the cell and,
// once the page image is cached sharp enough, the image itself. The search
// highlights are drawn over it when it loads and whenever the page's
// highlight counter changes.
Item {
    id: delegate

    // The grid and the provider, for the highlights.
    property var highlighter: null
    property real pageMargin: 0

    readonly property string modelPageLink: pageLink
    readonly property string highlightDataReady: highlightFlag
    readonly property string pgNumber: pageNumber
    readonly property int pageIndex: index

    width: GridView.view ? GridView.view.cellWidth : 0
    height: GridView.view ? GridView.view.cellHeight : 0

    function drawHighlights() {
        if (highlighter && loader.status === Loader.Ready)
            highlighter.createHighlighting(delegate, index)
    }

    onHighlightDataReadyChanged: drawHighlights()

    // The page image's address when the image is cached now, so that the
    // image never asks the provider for one it has not got; otherwise a
    // render is asked for and the image waits for its announcement.
    function imageSource() {
        if (modelPageLink === "")
            return ""
        if (pdfium.isPageImageCached(pgNumber))
            return modelPageLink
        pdfium.checkTheImageVariant(pageIndex)
        return ""
    }

    // A finished render of this page is announced: the image shown is read
    // again, also when the page's link stays the same (after a zoom), which
    // the row's own item does not signal.
    Connections {
        target: pdfium
        function onAPageIsReady(page) {
            if (page === delegate.pageIndex && loader.item)
                loader.item.reload()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#696969"

        Loader {
            id: loader
            anchors.fill: parent
            anchors.bottomMargin: delegate.pageMargin
            // Synchronous: the image is read in the same turn as the cache
            // was asked, before anything can empty the cache.
            asynchronous: false
            visible: delegate.modelPageLink !== ""
            active: delegate.modelPageLink !== ""
            onLoaded: {
                item.reload()
                if (delegate.highlighter)
                    delegate.highlighter.pageShown(delegate.modelPageLink)
            }
            onStatusChanged: delegate.drawHighlights()

            sourceComponent: Image {
                function reload() {
                    var address = delegate.imageSource()
                    source = ""
                    source = address
                    delegate.drawHighlights()
                }

                cache: false
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: false
            }
        }
    }
}
