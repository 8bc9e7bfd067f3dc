import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"

// The folder field of the settings: the path and a "..." button that asks
// for a folder.
Item {
    id: root

    property alias text: field.text
    property alias textField: field
    property color backgroundColor: Theme.settingsControlsBackground
    property color textColor: "#fff"
    property real radius: 8

    // The "..." button was clicked.
    signal browseClicked()

    implicitWidth: 330
    implicitHeight: 34

    TextField {
        id: field
        anchors.left: parent.left
        anchors.right: browse.left
        anchors.rightMargin: 6
        height: parent.height
        color: root.textColor
        font.family: Theme.verdana
        font.pixelSize: 12
        selectByMouse: true
        leftPadding: 10

        background: Rectangle {
            radius: root.radius
            color: root.backgroundColor
        }
    }

    Button {
        id: browse
        anchors.right: parent.right
        width: 40
        height: parent.height
        text: "..."

        contentItem: Text {
            text: browse.text
            textFormat: Text.PlainText
            color: root.textColor
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        background: Rectangle {
            radius: root.radius
            color: browse.down ? Theme.settingsControlsHoveredBg : root.backgroundColor
        }

        onClicked: root.browseClicked()
    }
}
