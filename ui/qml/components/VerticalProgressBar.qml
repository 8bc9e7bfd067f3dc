import QtQuick 2.15

// A progress bar that fills from the bottom (beside the list rows).
Rectangle {
    id: root

    // 0 to 1.
    property real value: 0
    property color fillColor: "#1771e0"

    implicitWidth: 9
    color: "#d7d7d7"

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: parent.height * Math.max(0, Math.min(1, root.value))
        color: root.fillColor
    }
}
