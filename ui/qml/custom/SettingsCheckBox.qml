import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"

// A check box with picture icons (the settings scene).
CheckBox {
    id: control

    property color textColor: "#fff"
    property url checkedIcon: "qrc:///icons/settings/checkbox_checked.svg"
    property url uncheckedIcon: "qrc:///icons/settings/checkbox_unchecked.svg"

    implicitHeight: 30
    spacing: 10
    padding: 0
    font.family: Theme.montserrat
    font.pixelSize: 12

    indicator: SvgImageHDPI {
        x: control.leftPadding
        y: (control.height - height) / 2
        width: 16
        height: 16
        source: control.checked ? control.checkedIcon : control.uncheckedIcon
    }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.textColor
        opacity: control.enabled ? 1 : 0.3
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.PointingHandCursor
    }
}
