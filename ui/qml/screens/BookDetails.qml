import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "../theme"
import "../custom"

// Stand-in of the product details scene.
Rectangle {
    id: bookDetails

    // The OnlineLibrary row shown; -1 shows nothing.
    property int bookIndex: -1

    signal goBack()

    color: "#2a2a2a"

    Rectangle {
        id: topBar
        width: parent.width
        height: 64
        color: "#232323"

        ImageButton {
            id: backButton
            objectName: "bookDetailsBackButton"
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            icon.source: "qrc:///icons/arrow_left_white.svg"
            onClicked: bookDetails.goBack()
        }

        Text {
            anchors.left: backButton.right
            anchors.leftMargin: 20
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: bookDetails.bookIndex >= 0 ? onlineLibrary.get(bookDetails.bookIndex, "title") : ""
            textFormat: Text.PlainText
            color: "#fff"
            font.family: Theme.verdana
            font.pixelSize: 16
            elide: Text.ElideRight
        }
    }
}
