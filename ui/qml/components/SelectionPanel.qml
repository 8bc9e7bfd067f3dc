import QtQuick 2.15
import L10n 1.0
import "../theme"
import "../custom"

// Above the views in selection mode: download the selection, the collection
// button, select or unselect every product in view, and cancel.
Rectangle {
    id: selectionPanel

    implicitHeight: 45
    color: "#E1E1E1"

    Row {
        anchors.left: parent.left
        anchors.leftMargin: Theme.mainViewSideMargin
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        StyledButton {
            width: Math.max(implicitWidth, contentItem.implicitWidth + leftPadding + rightPadding)
            objectName: "downloadSelectedButton"
            height: 28
            text: L10n.downloadSelected
            iconSource: "qrc:///icons/download_white.svg"
            backgroundColor: "#1771e0"
            onClicked: app.downloadSelected()
        }

        // Where the collection button stands.
        Item {
            objectName: "collectionButtonSlot"
            width: childrenRect.width
            height: 28
        }

        StyledButton {
            width: Math.max(implicitWidth, contentItem.implicitWidth + leftPadding + rightPadding)
            objectName: "selectToggleButton"
            height: 28
            text: libraryModel.isAllFilteredSelected ? L10n.unselectAll : L10n.selectAll
            backgroundColor: "#111"
            onClicked: {
                if (libraryModel.isAllFilteredSelected)
                    libraryModel.unselectFiltered()
                else
                    libraryModel.selectFiltered()
            }
        }

        StyledButton {
            width: Math.max(implicitWidth, contentItem.implicitWidth + leftPadding + rightPadding)
            objectName: "cancelSelectionButton"
            height: 28
            text: L10n.cancel
            backgroundColor: "#d51c1c"
            onClicked: {
                libraryModel.unselectFiltered()
                app.isInSelectionMode = false
            }
        }
    }
}
