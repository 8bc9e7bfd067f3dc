import QtQuick 2.15
import L10n 1.0
import SceneTimer 1.0
import "../theme"
import "../custom"

// The bar along the bottom edge that tells of download errors, a folder scan
// and a data migration. An error stays until the user closes it or opens the
// error list; the other two hide a moment after their work ends. A scan or a
// migration that takes the bar from an error only covers it: the error list
// opens from the red bar alone, so the error comes back when their message
// goes.
Rectangle {
    id: statusBar

    property string text
    // The time the bar stays after a scan or migration ends.
    property alias finishDelay: finishTimer.interval

    // The user clicked the bar in state "error".
    signal errorsListRequested()

    height: 40
    visible: false
    color: state === "error" ? "#d51c1c" : "#232323"

    states: [
        State { name: "error" },
        State { name: "folderScanner" },
        State { name: "dataMigration" }
    ]

    function showError(message) {
        show("error", message)
    }

    function showFolderScanner() {
        show("folderScanner", L10n.scanningDestinationFolder)
    }

    function showDataMigration() {
        show("dataMigration", L10n.migratingData)
    }

    // The work of the given state ended: the bar hides after the delay, when
    // nothing else has taken it meanwhile.
    function finish(stateName) {
        if (visible && state === stateName)
            finishTimer.restart()
    }

    // The error with this text no longer holds (a later refresh succeeded):
    // the bar goes when it still shows it, and it no longer comes back.
    function dismissError(message) {
        if (coveredError.held && coveredError.text === message)
            coveredError.drop()
        if (visible && state === "error" && text === message)
            hide()
    }

    // Everything goes, a covered error too.
    function hide() {
        finishTimer.stop()
        coveredError.drop()
        visible = false
    }

    function show(stateName, message) {
        finishTimer.stop()
        if (stateName === "error")
            coveredError.drop() // the later error is the one to see
        else if (visible && state === "error")
            coveredError.cover(text)
        state = stateName
        text = message
        visible = true
    }

    // The message of a scan or migration goes: the error it covered shows
    // again, else the bar hides.
    function endWorkMessage() {
        if (coveredError.held)
            show("error", coveredError.text)
        else
            hide()
    }

    // An error the user has neither opened nor closed, under a scan's or a
    // migration's message.
    QtObject {
        id: coveredError

        property bool held: false
        property string text

        function cover(message) {
            text = message
            held = true
        }

        function drop() {
            held = false
            text = ""
        }
    }

    SceneTimer {
        id: finishTimer
        objectName: "statusBarFinishTimer"
        interval: 2500
        onTriggered: {
            if (statusBar.state === "folderScanner" || statusBar.state === "dataMigration")
                statusBar.endWorkMessage()
        }
    }

    MouseArea {
        objectName: "statusBarClickArea"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.rightMargin: 30
        cursorShape: statusBar.state === "error" ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            if (statusBar.state !== "error")
                return
            statusBar.hide()
            statusBar.errorsListRequested()
        }
    }

    SvgImageHDPI {
        id: warningIcon
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        source: "qrc:///icons/exclamation-triangle_white.svg"
    }

    Text {
        objectName: "statusBarText"
        anchors.left: warningIcon.right
        anchors.leftMargin: 10
        anchors.right: closeIcon.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: statusBar.text
        textFormat: Text.PlainText
        color: "#fff"
        elide: Text.ElideRight
        font.family: Theme.montserrat
        font.weight: Font.Medium
        font.pixelSize: 12
    }

    SvgImageHDPI {
        id: closeIcon
        objectName: "statusBarCloseIcon"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        source: "qrc:///icons/close_white.svg"

        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (statusBar.state === "error")
                    statusBar.hide()
                else
                    statusBar.endWorkMessage()
            }
        }
    }
}
