import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "theme"
import "custom"

// The sign-in scene: a sign-in with the application key, or with the
// account's e-mail address and password, which the store client validates
// and exchanges for a key before it signs in with that key. Nothing the user
// types is ever logged.
Rectangle {
    id: loginWindow

    // The three fields' texts.
    property alias email: emailField.text
    property alias password: passwordField.text
    property alias key: keyField.text
    property bool passwordShown: false
    // A sign-in chain (validation, key, token) is under way: the busy
    // indicator turns and Log In stays disabled until the chain ends.
    property bool signingIn: false
    // The error row and its two texts, of which it shows one at a time.
    property bool errorShown: false
    property string errorText: ""
    property string validationText: ""

    color: "#232323"

    // The Log In button and Return in any field.
    function startSignIn() {
        if (signingIn)
            return
        if (keyField.text.length > 0)
            signInWithKey()
        else if (emailField.text.length > 0 && passwordField.text.length > 0)
            signInWithCredentials()
        else
            showError(L10n.enterLoginAndPassword)
    }

    function signInWithKey() {
        begin()
        errorText = L10n.wrongKey
        app.remoteAPI.doLogin(keyField.text)
    }

    function signInWithCredentials() {
        begin()
        app.remoteAPI.validateLogin(emailField.text, passwordField.text)
    }

    function begin() {
        signingIn = true
        errorShown = false
    }

    function end() {
        signingIn = false
    }

    function showError(text) {
        validationText = ""
        errorText = text
        errorShown = true
    }

    function showValidationError(text) {
        errorText = ""
        validationText = text
        errorShown = true
    }

    Connections {
        target: app.remoteAPI

        function onValidationLoginSucceeded() {
            app.remoteAPI.doGetKey(emailField.text, passwordField.text)
        }
        function onValidationLoginFailed(message) {
            loginWindow.end()
            loginWindow.showValidationError(message)
        }
        // The chain goes on with the key: Log In stays disabled.
        function onGetKeySucceeded(key) {
            keyField.text = key
            loginWindow.signInWithKey()
        }
        function onGetKeyFailed(message) {
            loginWindow.end()
            // The store may refuse without a text of its own.
            loginWindow.showError(message.length > 0 ? message : L10n.invalidServerResponse)
        }
        // "Wrong key" only when the store refused the key; a failure of the
        // network or of the store is shown as it is.
        function onLoginFailed(message) {
            loginWindow.end()
            loginWindow.showError(message.length > 0 ? message : L10n.wrongKey)
        }
        function onLoginSucceeded() {
            loginWindow.end()
            keyField.clear()
        }
    }

    // Six blocks along the top edge.
    Row {
        id: band
        width: parent.width
        height: 10

        Repeater {
            model: 6
            Rectangle {
                width: band.width / 6
                height: band.height
                color: index % 2 === 0 ? "#cf252b" : "#fff"
            }
        }
    }

    Flickable {
        id: flickable
        anchors.top: band.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, column.height + 40)
        boundsBehavior: Flickable.StopAtBounds

        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            anchors.horizontalCenter: parent.horizontalCenter
            y: (flickable.contentHeight - height) / 2
            width: 400
            spacing: 10

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: L10n.welcomeToThe
                textFormat: Text.PlainText
                color: "#fff"
                font.family: Theme.montserrat
                font.weight: Font.DemiBold
                font.pixelSize: 18
            }

            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                height: 39
                width: 39 * 7.15
                fillMode: Image.PreserveAspectFit
                smooth: true
                source: "qrc:///logos/vtn-logo-white.png"
            }

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: L10n.libraryApp
                textFormat: Text.PlainText
                color: "#fff"
                font.family: Theme.montserrat
                font.weight: Font.DemiBold
                font.pixelSize: 18
            }

            Text {
                width: 400
                text: L10n.promoMessage
                textFormat: Text.PlainText
                color: "#fff"
                font.family: Theme.montserrat
                font.weight: Font.DemiBold
                font.pixelSize: 12
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }

            Text {
                width: 400
                text: L10n.loginInformationMessage
                textFormat: Text.PlainText
                color: "#fff"
                font.family: Theme.montserrat
                font.weight: Font.Medium
                font.pixelSize: 8
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }

            // Hidden, it keeps its place so that the fields do not move.
            Item {
                width: 400
                height: Math.max(16, errorRow.implicitHeight)

                Row {
                    id: errorRow
                    objectName: "errorRow"
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 6
                    visible: loginWindow.errorShown

                    SvgImageHDPI {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 12
                        source: "qrc:///icons/icon-error.svg"
                    }

                    // The store's failure texts included: always plain text.
                    Text {
                        id: errorLabel
                        objectName: "errorText"
                        width: Math.min(implicitWidth, 400 - 18)
                        visible: loginWindow.errorText.length > 0
                        text: loginWindow.errorText
                        textFormat: Text.PlainText
                        color: "#BF1223"
                        font.family: Theme.montserrat
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                    }

                    // The store client's own text with its link markup; a
                    // click anywhere on it opens the site's sign-in page.
                    Text {
                        id: validationLabel
                        objectName: "validationText"
                        width: Math.min(implicitWidth, 400 - 18)
                        visible: loginWindow.validationText.length > 0
                        text: loginWindow.validationText
                        textFormat: Text.StyledText
                        color: "#BF1223"
                        linkColor: "#BF1223"
                        font.family: Theme.montserrat
                        font.pixelSize: 12
                        wrapMode: Text.Wrap

                        MouseArea {
                            objectName: "validationLink"
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: app.openStorePage("/login.php")
                        }
                    }
                }
            }

            Column {
                width: 400
                spacing: 5

                StyledTextField {
                    id: emailField
                    objectName: "emailField"
                    width: 400
                    placeholderText: L10n.enterLoginHere
                    persistentSelection: true
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    onAccepted: loginWindow.startSignIn()
                    onTextChanged: loginWindow.errorShown = false

                    FieldMenu {
                        field: emailField
                        copyable: true
                    }
                }

                Text {
                    objectName: "showPasswordLink"
                    anchors.right: parent.right
                    text: loginWindow.passwordShown ? L10n.hidePassword : L10n.showPassword
                    textFormat: Text.PlainText
                    color: "#1771e0"
                    font.family: Theme.verdana
                    font.pixelSize: 12
                    font.underline: true

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: loginWindow.passwordShown = !loginWindow.passwordShown
                    }
                }

                StyledTextField {
                    id: passwordField
                    objectName: "passwordField"
                    width: 400
                    placeholderText: L10n.enterPasswordHere
                    echoMode: loginWindow.passwordShown ? TextInput.Normal : TextInput.Password
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                    onAccepted: loginWindow.startSignIn()
                    onTextChanged: loginWindow.errorShown = false

                    FieldMenu {
                        field: passwordField
                    }
                }
            }

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: L10n.orMessage
                textFormat: Text.PlainText
                color: "#fff"
                font.family: Theme.verdana
                font.pixelSize: 12
                font.capitalization: Font.AllUppercase
            }

            Text {
                objectName: "applicationKeyLink"
                anchors.horizontalCenter: parent.horizontalCenter
                text: L10n.applicationKey
                textFormat: Text.PlainText
                color: "#1771e0"
                font.family: Theme.verdana
                font.pixelSize: 12
                font.underline: true

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: app.openStorePage("/account_edit.php")
                }
            }

            StyledTextField {
                id: keyField
                objectName: "keyField"
                width: 400
                placeholderText: L10n.enterKey
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                onAccepted: loginWindow.startSignIn()
                onTextChanged: loginWindow.errorShown = false

                FieldMenu {
                    field: keyField
                }
            }

            Item {
                width: 1
                height: 36 - column.spacing * 2
            }

            PopupButton {
                id: logIn
                objectName: "logInButton"
                width: 400
                height: 40
                isDefault: true
                fontPixelSize: 16
                text: L10n.logIn
                enabled: !loginWindow.signingIn
                onClicked: loginWindow.startSignIn()
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10

                Repeater {
                    model: ["qrc:///logos/tamarindhall-logo-small.png", "qrc:///logos/inkbarrow-logo-small.png",
                        "qrc:///logos/quillmere-logo-small.png", "qrc:///logos/brackenfold-logo-small.png"]
                    Image {
                        height: 22
                        width: implicitHeight > 0 ? implicitWidth * height / implicitHeight : 0
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        source: modelData
                    }
                }
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10

                Repeater {
                    model: ["qrc:///logos/Owlcairn-logo-245.png", "qrc:///logos/ferncrest-logo-245.png",
                        "qrc:///logos/ryn-logo-245.png"]
                    Image {
                        height: 28
                        width: implicitHeight > 0 ? implicitWidth * height / implicitHeight : 0
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        source: modelData
                    }
                }
            }
        }
    }

    // On a backdrop of its own, so that it shows over the texts.
    Rectangle {
        objectName: "busyIndicator"
        anchors.centerIn: parent
        width: 80
        height: 80
        radius: 12
        color: "#e6141414"
        visible: loginWindow.signingIn

        SvgImageHDPI {
            anchors.centerIn: parent
            width: 48
            height: 48
            rotate: parent.visible
            source: "qrc:///icons/loading-indicator.svg"
        }
    }
}
