import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"

// The check box of the dialogs: a 16-pixel icon and a black text beside it.
CheckBox {
    id: control

    padding: 0
    spacing: 8
    font.family: Theme.verdana
    font.pixelSize: 13

    indicator: SvgImageHDPI {
        x: control.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        source: control.checked ? "qrc:///icons/checkbox_list_view_checked.svg"
                                : "qrc:///icons/checkbox_dialog_unchecked.svg"
    }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        verticalAlignment: Text.AlignVCenter
        text: control.text
        textFormat: Text.PlainText
        color: "black"
        font: control.font
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.PointingHandCursor
    }
}
