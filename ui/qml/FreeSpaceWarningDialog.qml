import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "theme"
import "custom"

// The free-space warning: the downloads about to start do not fit on the
// library folder's volume. Try again runs the waiting operation again;
// cancelling drops it. Escape and the close icon reject the dialog, which is
// its Cancel: the operation that asked must not stay half started.
BaseDialog {
    id: dialog

    // Set by the program before it opens the dialog; the text shows them.
    property string requiredSpace
    property string availableSpace

    signal cancel()
    signal tryAgain()

    onRejected: dialog.cancel()

    title: L10n.notEnoughFreeSpace
    width: 480
    height: 160

    contentItem: Item {
        Text {
            objectName: "freeSpaceMessage"
            anchors.top: parent.top
            anchors.topMargin: 4
            width: parent.width
            text: L10n.freeUpSpaceMessage.arg(dialog.requiredSpace).arg(dialog.availableSpace)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "black"
            font.family: Theme.verdana
            font.pixelSize: 13
        }

        Row {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 4
            spacing: 10

            // 105 wide, or as wide as a longer text needs.
            DialogButton {
                objectName: "tryAgainButton"
                width: Math.max(105, implicitContentWidth + 16)
                text: L10n.tryAgain
                onClicked: dialog.tryAgain()
            }

            DialogButton {
                objectName: "cancelButton"
                width: Math.max(105, implicitContentWidth + 16)
                text: L10n.cancel
                backgroundColor: "#898989"
                onClicked: dialog.cancel()
            }
        }
    }
}
