import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0

// The right-click menu of a text field: Paste, and Copy where the field
// allows it. The press never reaches the field, so its cursor and selection
// stay as they were while the menu is open.
MouseArea {
    id: area

    property Item field: parent
    property bool copyable: false

    anchors.fill: parent
    acceptedButtons: Qt.RightButton
    cursorShape: Qt.IBeamCursor
    onClicked: menu.popup()

    Menu {
        id: menu
        objectName: "fieldMenu"

        MenuItem {
            objectName: "pasteItem"
            text: L10n.paste
            onTriggered: {
                area.field.forceActiveFocus()
                area.field.paste()
            }
        }

        MenuItem {
            id: copyItem
            objectName: "copyItem"
            text: L10n.copy
            enabled: area.field.selectedText.length > 0
            onTriggered: area.field.copy()
        }
    }

    Component.onCompleted: {
        if (!copyable)
            menu.removeItem(copyItem)
    }
}
