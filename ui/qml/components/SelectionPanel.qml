import QtQuick 2.15
import L10n 1.0
import "../theme"
import "../custom"

// Above the views in selection mode: download the selection, the collection
// button, select or unselect every product in view, and cancel.
Rectangle {
    id: selectionPanel

    // A button as wide as its text and icon (its own implicit width is fixed).
    function buttonWidth(button) {
        return Math.max(button.implicitWidth, button.leftPadding + button.rightPadding
                        + (button.hasIcon ? button.iconWidth + 7 : 0) + Math.ceil(buttonMetrics.advanceWidth(button.text)) + 2)
    }

    FontMetrics {
        id: buttonMetrics
        font.family: Theme.verdana
        font.pixelSize: 12
    }

    implicitHeight: 45
    color: "#E1E1E1"

    Row {
        anchors.left: parent.left
        anchors.leftMargin: Theme.mainViewSideMargin
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        StyledButton {
            width: buttonWidth(this)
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

            ManageCollectionsButton {
                width: buttonWidth(this)
                height: 28
            }
        }

        StyledButton {
            width: buttonWidth(this)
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
            width: buttonWidth(this)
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
