import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "../theme"
import "../custom"

// Above the views outside selection mode: the filter box at the left; at the
// right the view toggle, select-all, the sort box and the search field.
// The sort box and the search field start from the library model's current
// sort key and search text, which outlive this scene.
Rectangle {
    id: tabPanel

    // True while the tile view is the current view.
    property alias tileViewActive: toggle.leftActive
    // The sort keys of the sort box's entries, in order.
    readonly property var sortKeys: ["purchasedNewest", "purchasedOldest", "titleAZ", "titleZA",
        "publisherAZ", "publisherZA", "ruleSystemAZ", "ruleSystemZA"]

    // The model's sort key as text (a byte array reaches the scenes as an
    // ArrayBuffer).
    function keyText(key) {
        if (typeof key === "string")
            return key
        var bytes = new Uint8Array(key)
        var text = ""
        for (var i = 0; i < bytes.length; ++i)
            text += String.fromCharCode(bytes[i])
        return text
    }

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

    // Where the collections' filter box stands (225 by 30, wider for a
    // longer filter name as far as the controls at the right leave room).
    Item {
        id: filterBoxSlot
        objectName: "filterBoxSlot"
        anchors.left: parent.left
        anchors.leftMargin: Theme.mainViewSideMargin
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(filterBox.implicitWidth, rightControls.x - x - 10))
        height: 30

        CollectionsInfoComboBox {
            id: filterBox
            anchors.fill: parent
            // Down to the bottom of the views panel.
            listHeight: tabPanel.parent ? Math.max(100, tabPanel.parent.height - tabPanel.height - 5) : 400
        }
    }

    Row {
        id: rightControls
        anchors.right: parent.right
        anchors.rightMargin: Theme.mainViewSideMargin
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        ListTileToggle {
            id: toggle
            objectName: "viewToggle"
            width: 60
            height: 28
        }

        StyledButton {
            width: buttonWidth(this)
            objectName: "selectAllButton"
            height: 28
            text: L10n.selectAll
            backgroundColor: "#111"
            textColor: "#fff"
            radius: height / 2
            onClicked: libraryModel.selectFiltered()
        }

        RoundedComboBox {
            id: sortBox
            objectName: "sortBox"
            height: 28
            radius: height / 2
            textRole: "text"
            model: [
                { text: L10n.newToOld }, { text: L10n.oldToNew }, { text: L10n.titleAZ }, { text: L10n.titleZA },
                { text: L10n.publisherAZ }, { text: L10n.publisherZA }, { text: L10n.ruleSystemAZ },
                { text: L10n.ruleSystemZA }
            ]
            width: {
                var widest = 0
                for (var i = 0; i < model.length; ++i)
                    widest = Math.max(widest, sortMetrics.advanceWidth(model[i].text))
                return Math.ceil(widest) + leftPadding + rightPadding + 12 + 8
            }
            leftPadding: 12
            rightPadding: 12 + 12 + 4
            font.family: Theme.verdana
            font.pixelSize: 12
            indicator: SvgImageHDPI {
                x: sortBox.width - width - 12
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                source: "qrc:///icons/sort_gray_new.svg"
            }
            onActivated: libraryModel.sortRole = tabPanel.sortKeys[index]
            // The current key when it is one of the box's, else the first
            // entry; nothing is written.
            Component.onCompleted: currentIndex = Math.max(0, tabPanel.sortKeys.indexOf(
                                                                tabPanel.keyText(libraryModel.sortRole)))

            FontMetrics {
                id: sortMetrics
                font: sortBox.font
            }
        }

        SearchTextField {
            objectName: "searchField"
            width: 120
            height: 28
            placeholderText: L10n.search
            text: libraryModel.filterString
            onTextEdited: libraryModel.filterString = text
        }
    }
}
