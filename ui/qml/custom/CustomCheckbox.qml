import QtQuick 2.15
import QtQuick.Controls 2.15

// The check box of the list rows: the list view's 16-pixel icons, no text.
CheckBox {
    id: control

    implicitWidth: 16
    implicitHeight: 16
    padding: 0

    indicator: SvgImageHDPI {
        width: 16
        height: 16
        anchors.centerIn: parent
        source: control.checked ? "qrc:///icons/checkbox_list_view_checked.svg"
                                : "qrc:///icons/checkbox_list_view_unchecked.svg"
    }

    contentItem: Item {}

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.PointingHandCursor
    }
}
