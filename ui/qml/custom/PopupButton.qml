import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"

// The sign-in scene's button: red when it is the default button, grey
// otherwise, dark while disabled.
Button {
    id: control

    property int fontPixelSize: 14
    property bool isDefault: false

    implicitWidth: 86
    implicitHeight: 32
    hoverEnabled: true

    font.family: Theme.verdana
    font.pixelSize: fontPixelSize
    font.weight: Font.DemiBold

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: "#fff"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 86
        implicitHeight: 32
        radius: 2
        color: !control.enabled ? "#333"
             : control.isDefault ? (control.down ? "#AE0112" : "#BF1223")
             : (control.down ? "#9B9890" : "#ACA9A1")
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.PointingHandCursor
    }
}
