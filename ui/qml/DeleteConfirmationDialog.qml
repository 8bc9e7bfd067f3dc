import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "theme"
import "custom"

// The delete confirmation. The program ties the dialog's acceptance to the
// file that asked; Delete also stores whether to ask again.
BaseDialog {
    id: dialog

    title: L10n.deleteFile
    width: 360
    height: 160

    // Follows the setting at each change; a tick the user gives stays until
    // confirmed or until the setting changes.
    function syncDoNotAsk() {
        doNotAskBox.checked = !app.settings.showDeleteConfirmation
    }

    Component.onCompleted: syncDoNotAsk()

    Connections {
        target: app.settings
        function onShowDeleteConfirmationChanged() {
            dialog.syncDoNotAsk()
        }
    }

    contentItem: Item {
        Text {
            id: message
            objectName: "deleteFileMessage"
            anchors.top: parent.top
            anchors.topMargin: 4
            width: parent.width
            text: L10n.deleteFileConfirmation
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: "black"
            font.family: Theme.verdana
            font.pixelSize: 14
        }

        DialogCheckBox {
            id: doNotAskBox
            objectName: "doNotAskBox"
            anchors.top: message.bottom
            anchors.topMargin: 10
            text: L10n.doNotShowWarningAgain
        }

        Row {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 2
            spacing: 10

            DialogButton {
                objectName: "deleteButton"
                width: 86
                height: 34
                text: L10n.deleteMessage.toUpperCase()
                backgroundColor: "#d51c1c"
                onClicked: {
                    app.settings.showDeleteConfirmation = !doNotAskBox.checked
                    dialog.accept()
                }
            }

            DialogButton {
                objectName: "cancelButton"
                width: 86
                height: 34
                text: L10n.cancel
                backgroundColor: "#898989"
                onClicked: dialog.reject()
            }
        }
    }
}
