import QtQuick 2.15
import QtQuick.Layouts 1.15
import L10n 1.0
import LibraryFilterType 1.0
import "../theme"
import "../custom"
import "../modelviews"

// The library under the head panel: the tab or selection panel, the
// first-login notice and the two views.
Rectangle {
    id: viewsPanel

    // Shown by showFirstLoginInfo() until the next refresh ends.
    property bool firstLoginShown: false
    // A refresh has ended since this scene was made.
    property bool refreshEnded: false
    readonly property bool firstLoginVisible: firstLoginShown
        || (!refreshEnded && app.isFirstLoginInfo && app.remoteAPI.isRefreshing)

    // The details of the product at a view row were asked for.
    signal detailsRequested(int row)

    function showFirstLoginInfo() {
        firstLoginShown = true
    }

    color: firstLoginVisible ? "#373737" : app.onlineLibrary.noneSelected ? "#EBEBEB" : "#C6C6C6"

    // With the update filter, the last pending update ending while the view
    // is empty leaves selection mode.
    Connections {
        target: app.downloadManager
        function onDownloadsRemainChanged() {
            if (libraryModel.filter === LibraryFilter.UPDATE_AVAILABLE && !app.onlineLibrary.anyItemUpdateAvailable
                    && libraryModel.size() === 0) {
                libraryModel.unselectFiltered()
                app.isInSelectionMode = false
            }
        }
    }

    Connections {
        target: app.remoteAPI
        function onRefreshLibraryFinished(success) {
            viewsPanel.refreshEnded = true
            viewsPanel.firstLoginShown = false
        }
    }

    TabPanel {
        id: tabPanel
        objectName: "tabPanel"
        width: parent.width
        visible: !app.isInSelectionMode
    }

    SelectionPanel {
        id: selectionPanel
        objectName: "selectionPanel"
        width: parent.width
        visible: app.isInSelectionMode
    }

    Item {
        id: firstLoginPanel
        objectName: "firstLoginPanel"
        anchors.fill: parent
        visible: viewsPanel.firstLoginVisible

        Text {
            id: firstLoginText
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 40
            y: parent.height / 3
            text: L10n.updatingLibraryMessage
            textFormat: Text.PlainText
            color: "#fff"
            font.family: Theme.montserrat
            font.weight: Font.DemiBold
            font.pixelSize: 16
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }

        SvgImageHDPI {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: firstLoginText.bottom
            anchors.topMargin: 30
            width: 40
            height: 40
            source: "qrc:///icons/loading_blue.svg"
            rotate: firstLoginPanel.visible
        }
    }

    StackLayout {
        id: views
        objectName: "libraryViews"
        anchors.top: tabPanel.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !viewsPanel.firstLoginVisible
        currentIndex: tabPanel.tileViewActive ? 0 : 1

        // Only the view shown follows the library: the other would build
        // and rebind its delegates on every search keystroke and sort
        // change as well (it takes the library again when shown).
        LibraryTileView {
            objectName: "libraryTileView"
            model: views.currentIndex === 0 ? libraryModel : null
            selectionMode: app.isInSelectionMode
            noneSelected: app.onlineLibrary.noneSelected
            onDetailsRequested: viewsPanel.detailsRequested(row)
        }

        LibraryListView {
            objectName: "libraryListView"
            model: views.currentIndex === 1 ? libraryModel : null
            selectionMode: app.isInSelectionMode
            onDetailsRequested: viewsPanel.detailsRequested(row)
        }
    }
}
