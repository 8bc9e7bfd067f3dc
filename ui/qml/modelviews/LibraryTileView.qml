import QtQuick 2.15
import QtQuick.Controls 2.15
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

    ScrollBar.vertical: ScrollBar {
        objectName: "tileScrollBar"
        width: Theme.scrollBarLibraryViewWidth
        policy: tileView.scrollBarShown ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    delegate: LibraryTileDelegate {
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
