import QtQuick 2.15
import QtQuick.Controls 2.15
import SceneTimer 1.0
import "../theme"
import "../custom"
import "../js/LibraryActions.js" as Actions

// The action button at the right end of a list row: its icon and colour
// follow the product's action state; while the product downloads a vertical
// bar at its left edge shows the progress. Resting on it in state "error"
// for 2500 ms asks for the error's tool tip.
Item {
    id: button

    property string actionState: "initial"
    property real progress: 0

    // modifiers: the keyboard modifiers of the click.
    signal clicked(int modifiers)
    signal errorHoverElapsed()

    implicitWidth: 90

    Rectangle {
        id: background
        anchors.fill: parent
        color: button.actionState === "refresh" || button.actionState === "initial"
               ? Theme.downloadBackground : Theme.actionButtonMain
        Behavior on color {
            ColorAnimation { duration: 200; easing.type: Easing.InOutQuad }
        }
    }

    SvgImageHDPI {
        objectName: "actionIcon"
        anchors.centerIn: parent
        width: 25
        height: 25
        source: Actions.actionIcon(button.actionState)
        rotate: button.actionState === "downloading"
    }

    VerticalProgressBar {
        objectName: "rowProgress"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 9
        visible: button.actionState === "downloading"
        value: button.progress
        fillColor: "#1771e0"
        color: "#d7d7d7"
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked(mouse.modifiers)
        onContainsMouseChanged: {
            if (containsMouse && button.actionState === "error")
                hoverTimer.restart()
            else
                hoverTimer.stop()
        }
    }

    SceneTimer {
        id: hoverTimer
        objectName: "errorHoverTimer"
        interval: 2500
        onTriggered: button.errorHoverElapsed()
    }
}
