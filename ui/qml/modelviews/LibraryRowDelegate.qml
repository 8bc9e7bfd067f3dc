import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"
import "../custom"
import "../components"
import "../js/LibraryActions.js" as Actions

// One product of the list view: check box, thumbnail, title, publisher and
// rule system, and the action button. Every text is the store's plain text.
Item {
    id: row

    property string title
    property string publisher
    property string ruleSystem
    property string thumbURL
    property bool selected: false
    // The product's file list and the product (ItemFilesModel, LibraryItem).
    property var files: null
    property var item: null
    property bool selectionMode: false
    property bool scrollBarShown: false

    readonly property string actionState: Actions.actionState(files, true)

    // The user toggled the selection; selected holds the new value.
    signal selectionToggled(bool selected)
    signal detailsRequested()

    // The view may give the row another product in place (a sort): what
    // the row held for the last one goes, the tip about it, the keyboard
    // focus and a held Space; a held button clicks no other product.
    onItemChanged: {
        if (errorTip.item)
            errorTip.item.close()
        checkArea.focus = false
        checkArea.spacePressed = false
    }

    function toggleSelection() {
        row.selectionToggled(!row.selected)
    }

    // A click on the product itself.
    function activate() {
        if (row.selectionMode)
            row.toggleSelection()
        else if (row.files && row.files.oneFileDownloaded && !row.files.anyFileIsErrored)
            row.item.openOneFile()
        else
            row.detailsRequested()
    }

    function activateAction(modifiers) {
        if (row.selectionMode) {
            row.toggleSelection()
            return
        }
        var action = Actions.clickAction(row.actionState)
        if (action === "errorTip") {
            row.showErrorTip()
        } else if (modifiers & Qt.ControlModifier) {
            row.detailsRequested()
        } else if (action === "download") {
            row.item.downloadAllFiles()
        } else if (action === "update") {
            row.item.updateAllFiles()
        } else {
            row.detailsRequested()
        }
    }

    function showErrorTip() {
        errorTip.active = true
        errorTip.item.text = row.files ? row.files.lastError : ""
        errorTip.item.open()
    }

    height: 84

    // The card's shadow: a soft rim below it, drawn without an effect pass.
    Rectangle {
        x: card.x - 1
        y: card.y + 1
        width: card.width + 2
        height: card.height + 2
        radius: card.radius + 1
        color: row.selected ? "#70000000" : "#55000000"
        opacity: 0.5
    }

    Rectangle {
        id: card
        objectName: "rowCard"
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        anchors.leftMargin: Theme.mainViewSideMargin
        anchors.rightMargin: Theme.mainViewSideMargin + (row.scrollBarShown ? Theme.scrollBarLibraryViewWidth / 2 : 0)
        radius: 4
        color: "#fff"
        clip: true

        Item {
            id: checkColumn
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 48

            // Drawn as the list's check box (CustomCheckbox) draws itself,
            // without a control per row: a search or a sort builds a
            // screenful of rows at once.
            Image {
                objectName: "rowCheckBox"
                anchors.centerIn: parent
                width: 16
                height: 16
                sourceSize: Qt.size(16, 16)
                fillMode: Image.PreserveAspectFit
                source: row.selected ? "qrc:///icons/checkbox_list_view_checked.svg"
                                     : "qrc:///icons/checkbox_list_view_unchecked.svg"

                // Takes the keyboard focus as a check box control does (by a
                // click or by Tab), and Space toggles it. A control draws no
                // focus with this indicator: neither does this.
                MouseArea {
                    id: checkArea

                    property bool spacePressed: false
                    // The product the button went down on.
                    property var pressedItem: null

                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    activeFocusOnTab: true
                    onPressed: {
                        pressedItem = row.item
                        forceActiveFocus(Qt.MouseFocusReason)
                    }
                    onClicked: {
                        if (pressedItem === row.item)
                            row.toggleSelection()
                    }
                    onActiveFocusChanged: spacePressed = false
                    Keys.onPressed: {
                        if (event.key === Qt.Key_Space && !event.isAutoRepeat) {
                            spacePressed = true
                            event.accepted = true
                        }
                    }
                    // A control toggles when the key goes up.
                    Keys.onReleased: {
                        if (event.key === Qt.Key_Space && !event.isAutoRepeat && spacePressed) {
                            spacePressed = false
                            event.accepted = true
                            row.toggleSelection()
                        }
                    }
                }
            }
        }

        RoundedImage {
            id: thumbnail
            objectName: "rowThumbnail"
            anchors.left: checkColumn.right
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            height: card.height - 20
            width: Math.min(48, height / 1.3125)
            radius: 2
            source: Actions.webImage(row.thumbURL)
            desaturation: row.files && (row.files.anyFilesDownloaded || row.files.anyFileUpdateAvailable) ? 0 : 1
            brightness: desaturation > 0 ? 0.5 : 0
        }

        MouseArea {
            objectName: "rowClickArea"
            anchors.left: thumbnail.left
            anchors.right: actionButton.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            cursorShape: Qt.PointingHandCursor
            onClicked: row.activate()
        }

        Row {
            id: texts
            readonly property real share: (card.width - 48 - thumbnail.width - 142) / 3
            anchors.left: thumbnail.right
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            ElidedText {
                objectName: "rowTitle"
                width: Math.max(0, texts.share + 30)
                text: row.title
                font.pixelSize: 14
            }
            ElidedText {
                objectName: "rowPublisher"
                width: Math.max(0, texts.share)
                text: row.publisher
                font.pixelSize: 12
            }
            ElidedText {
                objectName: "rowRuleSystem"
                width: Math.max(0, texts.share - 30)
                text: row.ruleSystem
                font.pixelSize: 12
            }
        }

        RowDelegateActionButton {
            id: actionButton
            objectName: "rowActionButton"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            actionState: row.actionState
            progress: row.files ? row.files.totalDownloadProgress : 0
            onClicked: row.activateAction(modifiers)
            onErrorHoverElapsed: row.showErrorTip()
        }

        Rectangle {
            objectName: "rowSelectionLayer"
            anchors.fill: parent
            color: "#333"
            opacity: 0.2
            visible: row.selectionMode && !row.selected
        }

        // In selection mode the whole row toggles, the button included.
        MouseArea {
            objectName: "rowSelectionArea"
            anchors.fill: parent
            enabled: row.selectionMode
            onClicked: row.toggleSelection()
        }
    }

    // Made the first time it opens: a tool tip per row would weigh on every
    // row a view builds, and a search or a sort builds a screenful at once.
    Loader {
        id: errorTip
        active: false
        sourceComponent: ToolTip {
            id: tip
            objectName: "errorTip"
            parent: actionButton
            timeout: 4000
            contentItem: Text {
                text: tip.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
        }
    }
}
