import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"

// A label followed by a value in a second colour on one line. The value is
// cut with "…" where the line would overflow, and an elided value shows
// whole in a tool tip. Both parts are plain text.
Item {
    id: root

    property string firstText
    property string secondText
    property color firstColor: "#fff"
    property color secondColor: "#ff7676"
    property font font: Qt.font({ family: Theme.montserrat, pixelSize: 11, weight: Font.DemiBold })

    // Neither part reads its implicit size, which would lay it out a second
    // time, unconstrained: each is laid out once, at its width.
    implicitHeight: first.height

    // Made before the label and so completed after it: laid out once, at
    // the width the label leaves, which is known by then.
    Text {
        id: second
        x: first.contentWidth
        width: first.truncated ? 0 : Math.max(0, root.width - 10 - first.contentWidth)
        text: root.secondText
        textFormat: Text.PlainText
        font: root.font
        color: root.secondColor
        elide: Text.ElideRight

        MouseArea {
            id: secondArea
            anchors.fill: parent
            hoverEnabled: second.truncated
            acceptedButtons: Qt.NoButton
        }

        // Not the attached tool tip: its text would be read as rich text.
        // Made only while it shows: a tool tip per line would weigh on every
        // tile a view builds.
        Loader {
            active: second.truncated && secondArea.containsMouse
            sourceComponent: ToolTip {
                objectName: "wholeValue"
                visible: true
                delay: Theme.toolTipDelay
                timeout: Theme.toolTipTimeout
                text: root.secondText
                contentItem: Text {
                    text: root.secondText
                    textFormat: Text.PlainText
                }
            }
        }
    }

    Text {
        id: first
        width: Math.max(0, root.width - 10)
        text: root.firstText
        textFormat: Text.PlainText
        font: root.font
        color: root.firstColor
        elide: Text.ElideRight
    }
}
