import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"
import "../custom"

// The search field of the tab panel: a rounded field with the search icon at
// the right.
TextField {
    id: control

    property real radius: 4

    implicitWidth: 120
    implicitHeight: 28
    leftPadding: 8
    rightPadding: 12 + 12
    font.family: Theme.verdana
    font.pixelSize: 12
    color: Theme.mainTextColor
    selectByMouse: true

    background: Rectangle {
        radius: control.radius
        color: "#fff"

        SvgImageHDPI {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            source: "qrc:///icons/search.svg"
        }
    }
}
