import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"

// The frame of every dialog: modal, centred in the root scene, closed only by
// Escape or the close icon, both of which reject it.
Dialog {
    id: dialog

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    leftPadding: 14
    rightPadding: 14
    topPadding: 8
    bottomPadding: 8

    header: Rectangle {
        implicitHeight: 40
        color: "#232323"
        radius: 4

        // Squares off the lower corners under the rounded top.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }

        Text {
            anchors.left: parent.left
            anchors.leftMargin: dialog.leftPadding + 1
            anchors.right: closeIcon.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.title
            textFormat: Text.PlainText
            color: "#eee"
            font.family: Theme.montserrat
            font.pixelSize: 15
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }

        SvgImageHDPI {
            id: closeIcon
            objectName: "dialogCloseIcon"
            anchors.right: parent.right
            anchors.rightMargin: 15
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            source: "qrc:///icons/close_white.svg"

            MouseArea {
                anchors.fill: parent
                anchors.margins: -4
                cursorShape: Qt.PointingHandCursor
                onClicked: dialog.reject()
            }
        }
    }

    background: Rectangle {
        color: "#fff"
        radius: 4
    }
}
