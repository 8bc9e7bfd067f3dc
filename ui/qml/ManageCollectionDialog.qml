import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "custom"
import "theme"

// Creates a collection (collection null) or renames or deletes the given one.
// The store confirms every change; its refusals reach the error list.
BaseDialog {
    id: dialog

    // The collection to edit; null: create mode.
    property var collection: null
    readonly property bool editMode: collection !== null && collection !== undefined
    // The deletion confirmation, for the scenes' tests.
    readonly property alias deleteConfirmation: confirmation

    title: editMode ? L10n.editCollection : L10n.createCollection
    width: 480
    height: editMode ? 145 : 180
    topPadding: 14

    onAboutToShow: {
        nameField.text = editMode ? collection.name : ""
        nameField.forceActiveFocus()
    }
    onOpened: nameField.forceActiveFocus()

    // A name of nothing but white space counts as empty.
    function isNameGiven(text) {
        return text.trim().length > 0
    }

    // The collection is no longer in the model (the store no longer has it).
    function isGone(held) {
        return held !== null && held !== undefined && customCollectionsModel.collectionById(held.id) !== held
    }

    // A dialog never acts on a collection that has gone: it closes.
    function closeWhereGone() {
        if (dialog.visible && isGone(collection))
            dialog.reject()
        if (confirmation.visible && isGone(confirmation.collection))
            confirmation.close()
    }

    Connections {
        target: customCollectionsModel

        function onRowsRemoved() {
            dialog.closeWhereGone()
        }
        function onModelReset() {
            dialog.closeWhereGone()
        }
    }

    onAccepted: {
        var name = nameField.text
        if (editMode)
            collection.name = name // asks the store; the name changes with its reply
        else
            customCollectionsModel.addNewCollection(name)
        collection = null
    }
    onRejected: collection = null

    Column {
        anchors.fill: parent
        spacing: 12

        Text {
            visible: !dialog.editMode
            width: parent.width
            text: L10n.createCollectionToGroupTitles
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.family: Theme.verdana
            font.pixelSize: 14
            color: "black"
        }

        StyledTextField {
            id: nameField
            objectName: "collectionNameField"
            x: 0
            width: parent.width
            height: 32
            implicitHeight: 32
            backgroundColor: "#e1e1e1"
            borderColor: "#dadada"
            color: "#2a2a2a"
            selectionColor: "#c2c2c2"
            selectedTextColor: "#2a2a2a"
            placeholderText: L10n.enterName
            placeholderTextColor: "#8a8a8a"
            font.pixelSize: 14
            onAccepted: {
                if (dialog.isNameGiven(text))
                    dialog.accept()
            }
        }

        Item {
            width: parent.width
            height: 34

            StyledButton {
                id: confirmButton
                objectName: "collectionConfirmButton"
                anchors.left: parent.left
                width: Math.max(120, implicitContentWidth + 30)
                height: 34
                enabled: dialog.isNameGiven(nameField.text)
                opacity: enabled ? 1 : 0.5
                text: dialog.editMode ? L10n.save : L10n.confirm
                backgroundColor: dialog.editMode ? "#06a355" : "#111"
                fontHeight: 13
                fontWeiht: Font.DemiBold
                onClicked: dialog.accept()
            }

            StyledButton {
                id: secondButton
                objectName: "collectionSecondButton"
                anchors.right: dialog.editMode ? parent.right : undefined
                anchors.left: dialog.editMode ? undefined : confirmButton.right
                anchors.leftMargin: 10
                width: Math.max(120, implicitContentWidth + 30)
                height: 34
                text: dialog.editMode ? L10n.deleteCollection : L10n.cancel
                iconSource: dialog.editMode ? "qrc:///icons/trash_white.svg" : ""
                iconWidth: 13
                iconHeight: 15
                backgroundColor: "#d51c1c"
                fontHeight: 13
                fontWeiht: Font.DemiBold
                onClicked: {
                    if (!dialog.editMode) {
                        dialog.reject()
                        return
                    }
                    // Taken before the rejection forgets it.
                    var doomed = dialog.collection
                    dialog.reject()
                    confirmation.collection = doomed
                    confirmation.open()
                }
            }
        }
    }

    BaseDialog {
        id: confirmation
        objectName: "collectionDeleteConfirmation"

        property var collection: null

        parent: Overlay.overlay
        title: L10n.confirmDeletion
        width: 480
        height: 140
        topPadding: 14

        // Escape reaches it, not the field of the dialog it replaced.
        onOpened: forceActiveFocus()
        onClosed: collection = null

        Column {
            anchors.fill: parent
            spacing: 14

            Text {
                objectName: "collectionDeleteConfirmationText"
                width: parent.width
                text: L10n.deleteCollectionConfirmation.arg(confirmation.collection ? confirmation.collection.name : "")
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                elide: Text.ElideMiddle
                maximumLineCount: 2
                font.family: Theme.verdana
                font.pixelSize: 14
                color: "black"
            }

            Item {
                width: parent.width
                height: 34

                StyledButton {
                    objectName: "collectionDeleteYes"
                    anchors.left: parent.left
                    width: 120
                    height: 34
                    text: L10n.yes
                    backgroundColor: "#d51c1c"
                    fontHeight: 13
                    fontWeiht: Font.DemiBold
                    onClicked: {
                        customCollectionsModel.removeCollection(confirmation.collection)
                        confirmation.close()
                    }
                }

                StyledButton {
                    objectName: "collectionDeleteNo"
                    anchors.right: parent.right
                    width: 120
                    height: 34
                    text: L10n.no
                    backgroundColor: "#111"
                    fontHeight: 13
                    fontWeiht: Font.DemiBold
                    onClicked: confirmation.close()
                }
            }
        }
    }
}
