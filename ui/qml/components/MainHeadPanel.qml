import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import SceneTimer 1.0
import "../theme"
import "../custom"

// The bar above the library: logo, welcome, refresh, sync and settings.
Rectangle {
    id: headPanel

    // How long the refresh button says "Complete" after a refresh succeeded.
    property alias completeDelay: completeTimer.interval
    // The library refresh only: title information asked for a single product
    // (a file started by hand) leaves the button as it is.
    readonly property bool refreshing: app.remoteAPI.isRefreshingLibrary

    signal settingsClicked()

    implicitHeight: 48
    color: "#232323"

    // Every refresh counts, whoever started it; a failed one is not
    // "Complete" (the error list tells why it failed).
    Connections {
        target: app.remoteAPI
        function onRefreshLibraryFinished(success) {
            if (success)
                completeTimer.restart()
        }
    }

    SceneTimer {
        id: completeTimer
        objectName: "refreshCompleteTimer"
        interval: 3000
    }

    Image {
        id: logo
        objectName: "headLogo"
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        height: 23
        width: implicitHeight > 0 ? Math.round(implicitWidth * height / implicitHeight) : 0
        fillMode: Image.PreserveAspectFit
        smooth: true
        source: "qrc:///logos/vtn-logo-white.png"
    }

    Text {
        id: welcome
        objectName: "welcomeText"
        anchors.left: logo.right
        anchors.leftMargin: 20
        anchors.right: buttons.left
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        text: app.remoteAPI.nameSurname.length > 0 ? L10n.welcome.arg(app.remoteAPI.nameSurname) : ""
        textFormat: Text.PlainText
        color: "#fff"
        font.family: Theme.verdana
        font.pixelSize: 18
        elide: Text.ElideRight
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        StyledButton {
            id: refreshButton
            objectName: "refreshButton"
            anchors.verticalCenter: parent.verticalCenter
            height: 28
            width: Math.min(implicitContentWidth + 24, 190)
            text: completeTimer.running ? L10n.complete
                  : headPanel.refreshing ? L10n.checking : L10n.syncLibraryData
            iconSource: completeTimer.running ? "qrc:///icons/icon-sync.svg" : "qrc:///icons/refresh_blue.svg"
            iconWidth: 12
            iconHeight: 12
            rotateIcon: headPanel.refreshing
            backgroundColor: "#141414"
            borderColor: "#3a3a3a"
            enabled: !headPanel.refreshing && !app.isSyncing && !completeTimer.running
            onClicked: {
                app.remoteAPI.refreshLibrary()
                customCollectionsModel.sync()
            }
        }

        StyledButton {
            id: syncButton
            objectName: "syncButton"
            anchors.verticalCenter: parent.verticalCenter
            height: 28
            width: Math.min(implicitContentWidth + 24, 190)
            text: app.isSyncing ? L10n.stopDownloading : L10n.downloadAll
            iconSource: "qrc:///icons/download_white.svg"
            iconWidth: 12
            iconHeight: 12
            backgroundColor: "#1771e0"
            onClicked: app.syncAction.trigger()
        }

        StyledButton {
            id: settingsButton
            objectName: "settingsButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            iconSource: "qrc:///icons/cog_white.svg"
            iconWidth: 16
            iconHeight: 16
            backgroundColor: "#141414"
            Accessible.name: L10n.settings
            onClicked: headPanel.settingsClicked()
        }
    }
}
