import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "theme"
import "custom"

// Stand-in of the settings scene: back and sign out.
Rectangle {
    id: settingsWindow

    signal goBack()
    signal logoutClicked()

    color: "#2a2a2a"

    Rectangle {
        id: sideBar
        width: parent.width / 3 - parent.width / 99 - 1
        height: parent.height
        color: "#232323"

        ImageButton {
            objectName: "settingsBackButton"
            x: 20
            y: 20
            icon.source: "qrc:///icons/arrow_left_white.svg"
            text: L10n.back
            onClicked: settingsWindow.goBack()
        }
    }

    Column {
        anchors.left: sideBar.right
        anchors.leftMargin: 40
        anchors.verticalCenter: parent.verticalCenter
        spacing: 20

        Text {
            text: L10n.settings
            textFormat: Text.PlainText
            color: "#fff"
            font.family: Theme.montserrat
            font.pixelSize: 20
        }

        StyledButton {
            objectName: "signOutButton"
            width: 160
            text: L10n.signOut
            iconSource: "qrc:///icons/sign_out_red.svg"
            backgroundColor: "#e14343"
            onClicked: settingsWindow.logoutClicked()
        }
    }
}
