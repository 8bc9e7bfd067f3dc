import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"

// A label over a value (the product details' facts). An elided value shows
// whole in a tool tip.
Column {
    id: root

    property string topLabel
    property string bottomLabel

    spacing: 4

    Text {
        width: root.width
        text: root.topLabel
        textFormat: Text.PlainText
        color: "#828282"
        font.family: Theme.montserrat
        font.pixelSize: 10
        elide: Text.ElideRight
    }

    Text {
        id: value
        width: root.width
        text: root.bottomLabel
        textFormat: Text.PlainText
        color: "#fff"
        font.family: Theme.montserrat
        font.pixelSize: 16
        elide: Text.ElideRight

        MouseArea {
            id: valueArea
            anchors.fill: parent
            hoverEnabled: value.truncated
        }

        // Not the attached tool tip: its text would be read as rich text.
        ToolTip {
            objectName: "wholeValue"
            visible: value.truncated && valueArea.containsMouse
            delay: Theme.toolTipDelay
            timeout: Theme.toolTipTimeout
            text: root.bottomLabel
            contentItem: Text {
                text: root.bottomLabel
                textFormat: Text.PlainText
            }
        }
    }
}
