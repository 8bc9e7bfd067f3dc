import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import L10n 1.0
import "../theme"
import "../custom"

// The library as a grid of tiles that fills the view's width: as many
// columns of at least 230 pixels as fit (one at the least), cells in the
// proportion 230 by 310.
GridView {
    id: tileView

    property bool selectionMode: false
    property bool noneSelected: true
    readonly property int columns: Math.max(1, Math.floor(width / 230))
    readonly property bool scrollBarShown: contentHeight > height
    // The view moved more than its height from the frame before to the
    // last frame: every tile leaves it before its cover could come, so none
    // asks for one (nor does a tile laid out more than the view's height
    // away from where the last frame showed the view). In the first frame in
    // which the view stands or moves slower, the tiles in view ask at once.
    readonly property alias skimming: skim.active
    // Where the last frame showed the view (its contentY).
    readonly property alias lastFrameY: skim.frameY

    // The details of the product at a view row were asked for.
    signal detailsRequested(int row)

    clip: true
    cellWidth: width > 0 ? width / columns : 230
    cellHeight: cellWidth * 310 / 230
    cacheBuffer: 800
    // Tiles that scroll out are kept and given the next rows: a fast scroll
    // through a large library then rebinds tiles instead of building them.
    reuseItems: true
    // No current tile: the view would keep it alive out of view, and with it
    // its image, also a cover that failed.
    currentIndex: -1
    // A new model makes its first tile current: none is.
    onModelChanged: currentIndex = -1
    boundsBehavior: Flickable.StopAtBounds

    // A search or a filter that lays the rows out anew shows them from the top.
    Connections {
        target: tileView.model ? tileView.model : null
        ignoreUnknownSignals: true
        function onRowsLaidOutAnew() { tileView.positionViewAtBeginning() }
    }

    QtObject {
        id: skim
        property bool active: false
        property real frameY: 0
    }
    Connections {
        target: tileView.Window.window
        function onAfterAnimating() {
            const moved = Math.abs(tileView.contentY - skim.frameY) > tileView.height
            // In this order: a tile never sees the new place without the skim.
            if (skim.active !== moved)
                skim.active = moved
            skim.frameY = tileView.contentY
            // A frame follows, in which the view is seen standing.
            if (moved)
                tileView.Window.window.update()
        }
    }

    ScrollBar.vertical: ScrollBar {
        objectName: "tileScrollBar"
        width: Theme.scrollBarLibraryViewWidth
        policy: tileView.scrollBarShown ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    delegate: LibraryTileDelegate {
        // The view places a new tile once it is made: until then it lies far
        // from every view, and asks for nothing where new items start (the
        // top).
        y: -1e9
        width: tileView.cellWidth
        height: tileView.cellHeight
        title: model.title
        publisher: model.publisher
        ruleSystem: model.ruleSystem
        thumbURL: model.thumbURL
        coverURL: model.coverURL
        selected: model.selectedForSync
        files: model.filesModel
        item: model.libraryItemObject
        selectionMode: tileView.selectionMode
        noneSelected: tileView.noneSelected
        scrollBarShown: tileView.scrollBarShown
        skimmed: tileView.skimming
        lastFrameTop: tileView.lastFrameY
        viewTop: tileView.contentY
        viewHeight: tileView.height
        onSelectionToggled: model.selectedForSync = selected
        onDetailsRequested: tileView.detailsRequested(index)
    }

    StyledButton {
        objectName: "backToTopButton"
        parent: tileView
        anchors.horizontalCenter: parent.horizontalCenter
        y: 20
        width: 94
        height: 30
        text: L10n.backToTop
        backgroundColor: "#141414"
        visible: tileView.contentY - tileView.originY > tileView.cellHeight
        onClicked: tileView.positionViewAtBeginning()
    }
}
