import QtQuick 2.15
import QtQuick.Controls 2.15

// A round icon button (the file rows' actions).
AbstractButton {
    id: control

    property color color: "#fff"

    implicitWidth: 32
    implicitHeight: 32
    icon.width: 16
    icon.height: 16
    hoverEnabled: true

    background: Rectangle {
        radius: width / 2
        color: control.color
    }

    contentItem: Item {
        SvgImageHDPI {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: control.down ? 1 : 0
            width: control.icon.width
            height: control.icon.height
            source: control.icon.source
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.PointingHandCursor
    }
}
