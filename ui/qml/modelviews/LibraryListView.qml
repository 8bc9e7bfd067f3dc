import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"

// The library as a list of rows.
ListView {
    id: listView

    property bool selectionMode: false
    readonly property bool scrollBarShown: contentHeight > height

    // The details of the product at a view row were asked for.
    signal detailsRequested(int row)

    clip: true
    cacheBuffer: 800
    // No current row: the view would follow it wherever a search or a sort
    // takes it, away from the top the user looks at. A new model makes its
    // first row current: none is.
    currentIndex: -1
    onModelChanged: currentIndex = -1
    boundsBehavior: Flickable.StopAtBounds

    // A search or a filter that lays the rows out anew shows them from the top.
    Connections {
        target: listView.model ? listView.model : null
        ignoreUnknownSignals: true
        function onRowsLaidOutAnew() { listView.positionViewAtBeginning() }
    }

    ScrollBar.vertical: ScrollBar {
        objectName: "listScrollBar"
        width: Theme.scrollBarLibraryViewWidth
        policy: listView.scrollBarShown ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    delegate: LibraryRowDelegate {
        width: listView.width
        title: model.title
        publisher: model.publisher
        ruleSystem: model.ruleSystem
        thumbURL: model.thumbURL
        selected: model.selectedForSync
        files: model.filesModel
        item: model.libraryItemObject
        selectionMode: listView.selectionMode
        scrollBarShown: listView.scrollBarShown
        onSelectionToggled: model.selectedForSync = selected
        onDetailsRequested: listView.detailsRequested(index)
    }
}
