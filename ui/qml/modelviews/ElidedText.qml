import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"

// One line of the store's plain text, cut at the right; resting on a cut
// text shows it whole in a tool tip (plain text too).
Text {
    id: label

    textFormat: Text.PlainText
    elide: Text.ElideRight
    maximumLineCount: 1
    color: Theme.mainTextColor
    font.family: Theme.verdana

    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: label.truncated
        acceptedButtons: Qt.NoButton
    }

    // Made only while it shows: a tool tip per row would weigh on every
    // row a view creates.
    Loader {
        active: label.truncated && hover.containsMouse
        sourceComponent: ToolTip {
            objectName: "wholeText"
            visible: true
            delay: Theme.toolTipDelay
            timeout: Theme.toolTipTimeout
            text: label.text
            contentItem: Text {
                text: label.text
                textFormat: Text.PlainText
            }
        }
    }
}
