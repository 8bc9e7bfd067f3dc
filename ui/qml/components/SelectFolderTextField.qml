import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"

// The folder field of the settings: the path on one rounded background with
// a "..." button at its right end that asks for a folder.
Rectangle {
    id: root

    property alias text: field.text
    property alias textField: field
    property color backgroundColor: Theme.settingsControlsBackground
    property color textColor: "#fff"

    // The "..." button was clicked.
    signal browseClicked()

    implicitWidth: 330
    implicitHeight: 30
    radius: 8
    color: backgroundColor

    TextField {
        id: field
        objectName: "folderTextField"
        anchors.left: parent.left
        anchors.right: browse.left
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height
        leftPadding: 10
        rightPadding: 4
        topPadding: 0
        bottomPadding: 0
        verticalAlignment: TextInput.AlignVCenter
        color: root.textColor
        selectionColor: Theme.settingsControlsHoveredBg
        selectedTextColor: root.textColor
        font.family: Theme.montserrat
        font.pixelSize: 12
        selectByMouse: true
        background: Item {}
    }

    AbstractButton {
        id: browse
        objectName: "browseButton"
        anchors.right: parent.right
        width: 36
        height: parent.height
        hoverEnabled: true

        contentItem: Text {
            text: "..."
            textFormat: Text.PlainText
            color: root.textColor
            opacity: browse.hovered || browse.down ? 1 : 0.85
            font.family: Theme.montserrat
            font.weight: Font.Bold
            font.pixelSize: 20
            horizontalAlignment: Text.AlignHCenter
            // The dots sit on the baseline: lift them to the middle.
            verticalAlignment: Text.AlignVCenter
            bottomPadding: 8
        }

        background: Item {}

        onClicked: root.browseClicked()

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            cursorShape: Qt.PointingHandCursor
        }
    }
}
