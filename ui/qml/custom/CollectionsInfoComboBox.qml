import QtQuick 2.15
import QtQuick.Controls 2.15
import QtGraphicalEffects 1.15
import L10n 1.0
import LibraryFilterType 1.0
import "../theme"

// The filter box of the library: the fixed filters with their counts and the
// user's collections. Choosing a row filters the library; the current row
// follows the library's filter when rows come and go above it or the filter
// is put back (a removed collection). Collection names are plain text.
ComboBox {
    id: box

    // How far the list reaches down (the views panel less the tab panel).
    property real listHeight: 400
    // The collection this box gave the library's filter (its filter
    // property is not readable here).
    property var chosenCollection: null

    objectName: "collectionsInfoComboBox"
    // As wide as the shown filter's name and count need, at least 225.
    implicitWidth: Math.max(225, leftPadding + Math.ceil(labelMetrics.advanceWidth) + 1 + rightPadding)
    implicitHeight: 30
    model: libraryFilterModel
    textRole: "display"
    valueRole: "filterType"
    leftPadding: 50
    // The text ends before the arrow (10 from the edge, 14 wide) and a gap.
    rightPadding: 30
    topPadding: 10
    bottomPadding: 10
    font.family: Theme.montserrat
    font.bold: true
    font.pixelSize: 12

    // Opens the collection dialog of the root scene (null: create mode).
    function openCollectionDialog(collection) {
        box.popup.close()
        var item = box
        while (item && typeof item.showManageCollectionDialog !== "function")
            item = item.parent
        if (item)
            item.showManageCollectionDialog(collection)
    }

    // The row of the library's filter: its type, and for a collection its
    // collection; -1 when there is none. Read from the model itself, which
    // is up to date while the box's own rows may still be catching up.
    function rowOfTheFilter() {
        var type = libraryModel.filter
        return libraryFilterModel.filterRow(type, type === LibraryFilter.CUSTOM_COLLECTION ? chosenCollection : null)
    }

    // True when the current row is the library's filter (again).
    function followTheFilter() {
        var row = rowOfTheFilter()
        if (row < 0)
            return false
        if (row !== currentIndex)
            currentIndex = row
        return true
    }

    // The library's filter becomes that of the current row.
    function applyCurrentRow() {
        var type = valueAt(currentIndex)
        if (type === undefined)
            return
        libraryModel.filter = type
        chooseCollection(type === LibraryFilter.CUSTOM_COLLECTION ? libraryFilterModel.customCollectionAt(currentIndex)
                                                                  : null)
    }

    function chooseCollection(collection) {
        chosenCollection = collection
        if (collection)
            libraryModel.setCustomCollectionFilter(collection)
    }

    Component.onCompleted: currentIndex = Math.max(0, rowOfTheFilter())

    onActivated: {
        var type = valueAt(index)
        libraryModel.filter = type
        if (type === LibraryFilter.UPDATE_AVAILABLE)
            libraryFilterModel.setUpdatesWasAcknowledged()
        chooseCollection(type === LibraryFilter.CUSTOM_COLLECTION ? libraryFilterModel.customCollectionAt(index) : null)
    }

    Connections {
        target: libraryModel

        function onFilterTypeChanged() {
            if (libraryModel.filter !== LibraryFilter.CUSTOM_COLLECTION)
                box.chosenCollection = null
            if (box.valueAt(box.currentIndex) !== libraryModel.filter)
                box.currentIndex = box.indexOfValue(libraryModel.filter)
        }
    }

    // Rows that come, go or move leave the same entry current: the library's
    // filter. Only when that row itself went (a fixed row whose count fell
    // to 0) does the current row move up by one and become the filter.
    Connections {
        target: libraryFilterModel

        function onRowsInserted() {
            box.followTheFilter()
        }
        function onRowsRemoved() {
            box.followTheFilter()
        }
        function onRowsMoved() {
            box.followTheFilter()
        }
        function onItemInserted(row) {
            if (!box.followTheFilter() && row <= box.currentIndex)
                box.currentIndex += 1
        }
        function onItemRemoved(row) {
            if (!box.followTheFilter() && row <= box.currentIndex)
                box.currentIndex = Math.max(0, box.currentIndex - 1)
            box.applyCurrentRow()
        }
        function onLayoutChanged() {
            box.followTheFilter()
        }
        function onModelReset() {
            box.followTheFilter()
        }
    }

    Connections {
        target: customCollectionsModel

        function onCollectionAddingFailed() {
            box.popup.close()
        }
        function onCollectionRemovalFailed() {
            box.popup.close()
        }
        function onCollectionRenamingFailed() {
            box.popup.close()
        }
    }

    TextMetrics {
        id: labelMetrics
        font: box.font
        text: box.displayText
    }

    background: Rectangle {
        implicitWidth: 225
        implicitHeight: 30
        color: "#111"
        radius: 4

        Image {
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 27
            height: 16
            sourceSize: Qt.size(54, 32)
            source: libraryFilterModel.updatesWasAcknowledged ? "qrc:///icons/folder_no_dot.svg"
                                                              : "qrc:///icons/folder_with_dot.svg"
        }
    }

    contentItem: Text {
        text: box.displayText
        textFormat: Text.PlainText
        font: box.font
        color: "white"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideMiddle
    }

    indicator: Image {
        x: box.width - width - 10
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 8
        sourceSize: Qt.size(28, 16)
        source: "qrc:///icons/chevron_down_white.svg"
    }

    delegate: ItemDelegate {
        id: row

        readonly property bool isCollection: model.filterType === LibraryFilter.CUSTOM_COLLECTION
        readonly property bool isUpdateRow: model.filterType === LibraryFilter.UPDATE_AVAILABLE

        objectName: "filterRow" + index
        width: ListView.view ? ListView.view.width : box.width
        height: 28
        padding: 0
        hoverEnabled: true
        highlighted: box.highlightedIndex === index

        background: Rectangle {
            color: row.hovered ? "#30d3d3d3" : "transparent"

            Rectangle {
                visible: box.currentIndex === index
                width: 3
                height: parent.height
                color: "#d51c1c"
            }
        }

        contentItem: Item {
            Text {
                id: label
                anchors.left: parent.left
                anchors.leftMargin: 15
                anchors.right: row.isCollection ? cog.left : (glow.visible ? glow.left : parent.right)
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: model.display
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.family: Theme.montserrat
                font.pixelSize: 13
                color: row.hovered ? "#d51c1c" : "#2a2a2a"
            }

            Image {
                id: glow
                visible: row.isUpdateRow && !libraryFilterModel.updatesWasAcknowledged
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: 54
                height: 40
                sourceSize: Qt.size(108, 80)
                source: "qrc:///icons/collection_new_with_glow.svg"
            }

            Item {
                id: cog
                objectName: "collectionCog"
                visible: row.isCollection
                anchors.right: parent.right
                width: row.height
                height: row.height

                Image {
                    anchors.centerIn: parent
                    width: 14
                    height: 14
                    sourceSize: Qt.size(28, 28)
                    source: "qrc:///icons/cog_dark.svg"
                }

                MouseArea {
                    anchors.fill: parent
                    enabled: row.isCollection
                    cursorShape: Qt.PointingHandCursor
                    onClicked: box.openCollectionDialog(libraryFilterModel.customCollection(index))
                }
            }
        }
    }

    popup: Popup {
        objectName: "collectionsFilterList"
        y: box.height + 5
        x: -Theme.mainViewSideMargin
        width: box.width + 75
        height: box.listHeight
        padding: 0
        onAboutToShow: list.positionViewAtBeginning()

        background: Item {
            DropShadow {
                anchors.fill: frame
                source: frame
                radius: 12
                samples: 25
                color: "#50000000"
            }
            Rectangle {
                id: frame
                anchors.fill: parent
                color: "white"
                radius: 4
            }
        }

        contentItem: Flickable {
            clip: true
            contentHeight: column.height
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: column
                width: parent.width

                Text {
                    x: 15
                    height: 34
                    verticalAlignment: Text.AlignVCenter
                    text: L10n.collections.toUpperCase()
                    textFormat: Text.PlainText
                    font.family: Theme.montserrat
                    font.bold: true
                    font.pixelSize: 11
                    color: "#828282"
                }

                ListView {
                    id: list
                    width: parent.width
                    height: contentHeight
                    interactive: false
                    model: box.popup.visible ? box.delegateModel : null
                    currentIndex: box.highlightedIndex
                }

                Button {
                    id: footer
                    objectName: "createCollectionFooter"
                    x: 6
                    height: 34
                    flat: true
                    text: "+ " + L10n.createCollection
                    onClicked: box.openCollectionDialog(null)
                    background: Item {}
                    contentItem: Text {
                        text: footer.text
                        textFormat: Text.PlainText
                        font.family: Theme.montserrat
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: "#1771e0"
                    }
                }
            }
        }
    }
}
