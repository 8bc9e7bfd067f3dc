import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"

// The text field of the sign-in scene and the collection dialog. It centres
// itself in its parent unless a layout places it.
TextField {
    id: control

    property color backgroundColor: "#323232"
    property color borderColor: backgroundColor

    implicitWidth: 260
    implicitHeight: 38
    x: parent ? (parent.width - width) / 2 : 0
    leftPadding: 12
    rightPadding: 12
    color: "#fff"
    placeholderTextColor: "#9a9a9a"
    selectionColor: "#1771e0"
    selectedTextColor: "#fff"
    font.pixelSize: 16
    font.family: Theme.verdana
    selectByMouse: true

    background: Rectangle {
        radius: 8
        color: control.backgroundColor
        border.color: control.borderColor
        border.width: 1
    }
}
