import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "theme"
import "custom"

// Stand-in of the sign-in scene: signs in with an application key.
Rectangle {
    id: loginWindow

    color: "#232323"

    Column {
        anchors.centerIn: parent
        width: 400
        spacing: 10

        Text {
            width: parent.width
            text: L10n.welcomeToThe
            textFormat: Text.PlainText
            color: "#fff"
            font.family: Theme.montserrat
            font.pixelSize: 18
            horizontalAlignment: Text.AlignHCenter
        }

        StyledTextField {
            id: keyField
            objectName: "keyField"
            width: parent.width
            echoMode: TextInput.Password
            placeholderText: L10n.enterKey
            onAccepted: logIn.clicked()
        }

        PopupButton {
            id: logIn
            objectName: "logInButton"
            width: parent.width
            height: 40
            isDefault: true
            fontPixelSize: 16
            text: L10n.logIn
            enabled: keyField.text.length > 0
            onClicked: app.remoteAPI.doLogin(keyField.text)
        }
    }
}
