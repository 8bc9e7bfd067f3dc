import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"

// The reader's search field. A text change marks the search as not counted
// yet (haveSearch false) and the highlights of pages out of sight as stale
// (durtyHighlightingsCache); losing the focus or Enter counts the text once.
TextInput {
    id: input

    property bool haveSearch: false
    property bool durtyHighlightingsCache: false

    // The text changed: the scene passes it to the page list model.
    signal searchTextEdited(string text)
    // Count the hits of the text.
    signal countRequested(string text)
    // Enter: go to the next hit.
    signal nextRequested()
    // The field took the focus.
    signal focusGained()

    function countOnce() {
        if (haveSearch)
            return
        haveSearch = true
        countRequested(text)
    }

    color: "#ffffff"
    font.family: Theme.montserrat
    font.weight: Font.Medium
    font.pixelSize: 13
    leftPadding: 8
    topPadding: 6
    clip: true
    selectByMouse: true
    selectionColor: "#1771e0"
    selectedTextColor: "#ffffff"

    onTextChanged: {
        searchTextEdited(text)
        haveSearch = false
        durtyHighlightingsCache = true
    }
    onActiveFocusChanged: {
        if (activeFocus)
            focusGained()
        else
            countOnce()
    }
    Keys.onReturnPressed: {
        countOnce()
        nextRequested()
    }
    Keys.onEnterPressed: {
        countOnce()
        nextRequested()
    }

    // A right click, or a press and hold of a real mouse, opens the menu;
    // the selection and the cursor stay as they were.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        cursorShape: Qt.IBeamCursor
        onClicked: menu.openAt(mouse.x, mouse.y)
        onPressAndHold: {
            if (mouse.source === Qt.MouseEventNotSynthesized)
                menu.openAt(mouse.x, mouse.y)
        }
    }

    Menu {
        id: menu

        property int selectionStart: 0
        property int selectionEnd: 0
        property int cursorPosition: 0

        function openAt(x, y) {
            selectionStart = input.selectionStart
            selectionEnd = input.selectionEnd
            cursorPosition = input.cursorPosition
            popup(input, x, y)
        }

        // The field loses the focus to the menu, and with it its selection.
        onOpened: {
            if (selectionStart !== selectionEnd)
                input.select(selectionStart, selectionEnd)
            else
                input.cursorPosition = Math.min(cursorPosition, input.length)
        }
        onClosed: input.forceActiveFocus()

        MenuItem {
            text: "Cut"
            onTriggered: input.cut()
        }
        MenuItem {
            text: "Copy"
            onTriggered: input.copy()
        }
        MenuItem {
            text: "Paste"
            onTriggered: input.paste()
        }
    }
}
