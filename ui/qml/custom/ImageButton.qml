import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"

// A transparent button of an icon and an optional text. With rotateIcon the
// icon turns once a second; when it stops, the turn under way runs to its end.
AbstractButton {
    id: control

    property bool rotateIcon: false

    icon.width: 16
    icon.height: 16
    spacing: 6
    padding: 0
    hoverEnabled: true
    font.family: Theme.verdana
    font.pixelSize: 14
    palette.buttonText: "#fff"

    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: Math.max(icon.height, label.implicitHeight) + topPadding + bottomPadding

    background: Item {}

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        Row {
            id: row
            anchors.centerIn: parent
            anchors.verticalCenterOffset: control.down ? 1 : 0
            spacing: control.text.length > 0 ? control.spacing : 0

            SvgImageHDPI {
                id: iconImage
                anchors.verticalCenter: parent.verticalCenter
                width: control.icon.width
                height: control.icon.height
                source: control.icon.source

                NumberAnimation on rotation {
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                    alwaysRunToEnd: true
                    running: control.rotateIcon
                }
            }

            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                visible: control.text.length > 0
                text: control.text
                textFormat: Text.PlainText
                font: control.font
                color: control.palette.buttonText
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.PointingHandCursor
    }
}
