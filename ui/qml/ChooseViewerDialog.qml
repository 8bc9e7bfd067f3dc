import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "theme"
import "custom"

// The viewer question: the built-in reader (yes) or the system's viewer (no).
// The close icon answers with reject() and closes the dialog; an Escape
// closes it without any answer.
BaseDialog {
    id: dialog

    signal yes()
    signal no()
    signal reject()

    title: L10n.chooseViewer
    width: Math.max(380, Math.ceil(message.implicitWidth) + leftPadding + rightPadding)
    height: Math.max(180, Math.ceil(message.implicitHeight) + buttons.height + 24 + topPadding + bottomPadding
                     + (header ? header.height : 0))
    visible: false

    onReject: close()

    contentItem: Item {
        Text {
            id: message
            objectName: "chooseViewerMessage"
            anchors.top: parent.top
            anchors.topMargin: 4
            text: L10n.chooseViewerMessage
            textFormat: Text.PlainText
            color: "black"
            font.family: Theme.verdana
            font.pixelSize: 13
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 4
            spacing: 10

            DialogButton {
                objectName: "yesButton"
                width: 70
                text: L10n.yes.toUpperCase()
                onClicked: dialog.yes()
            }

            DialogButton {
                objectName: "noButton"
                width: 70
                text: L10n.no.toUpperCase()
                backgroundColor: "#d51c1c"
                onClicked: dialog.no()
            }
        }
    }
}
