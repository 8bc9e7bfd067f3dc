import QtQuick 2.15
import "../theme"
import "../custom"

// Stand-in of the tab panel: the view toggle.
Rectangle {
    id: tabPanel

    // True while the tile view is the current view.
    property alias tileViewActive: toggle.leftActive

    implicitHeight: 45
    color: "#E1E1E1"

    ListTileToggle {
        id: toggle
        objectName: "viewToggle"
        anchors.right: parent.right
        anchors.rightMargin: Theme.mainViewSideMargin
        anchors.verticalCenter: parent.verticalCenter
    }
}
