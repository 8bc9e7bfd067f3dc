import QtQuick 2.15
import "../components"

// The main scene: the head panel above the library.
Item {
    id: mainScreen

    // The user asked for the settings.
    signal settingsRequested()
    // The details of the product at a view row were asked for.
    signal detailsRequested(int row)

    function showFirstLoginInfo() {
        viewsPanel.showFirstLoginInfo()
    }

    MainHeadPanel {
        id: headPanel
        objectName: "mainHeadPanel"
        width: parent.width
        height: 48
        onSettingsClicked: mainScreen.settingsRequested()
    }

    MainViewsPanel {
        id: viewsPanel
        objectName: "mainViewsPanel"
        anchors.top: headPanel.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        onDetailsRequested: mainScreen.detailsRequested(row)
    }
}
