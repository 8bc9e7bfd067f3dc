import QtQuick 2.15

// Switches the library between tiles (left half) and rows (right half). The
// active half is red. As a toggler, a click anywhere switches; otherwise a
// click on a half makes it active.
Item {
    id: root

    property bool leftActive: false
    property bool isToggler: true

    // The user switched the view; leftActive holds the new choice.
    signal switched()

    implicitWidth: 60
    implicitHeight: 28

    function choose(left) {
        if (left === leftActive)
            return
        leftActive = left
        switched()
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 4
        color: "#c2c2c2"
        clip: true

        Rectangle {
            x: root.leftActive ? 0 : parent.width / 2
            width: parent.width / 2
            height: parent.height
            radius: frame.radius
            color: "#d0252b"
        }
    }

    SvgImageHDPI {
        x: (parent.width / 2 - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        source: root.leftActive ? "qrc:///icons/tile_view_white.svg" : "qrc:///icons/tile_view_black.svg"
    }

    SvgImageHDPI {
        x: parent.width / 2 + (parent.width / 2 - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        source: root.leftActive ? "qrc:///icons/bars_black.svg" : "qrc:///icons/bars_white.svg"
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.choose(root.isToggler ? !root.leftActive : mouse.x < width / 2)
    }
}
