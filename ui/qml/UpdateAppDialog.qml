import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "theme"
import "custom"

// The application update dialog, driven by the updater: the offer with the
// release notes, the installer's download with its progress, then where the
// installer was saved, or why its download failed.
BaseDialog {
    id: dialog

    // Styled text from the updater, already stripped of images and styles.
    property string releaseNotes

    signal yes()
    signal no()
    signal cancel()

    readonly property var updater: app.updater
    readonly property bool downloading: updater ? updater.downloading : false
    readonly property string installerPath: updater ? updater.installerPath : ""
    readonly property string failure: updater ? updater.failure : ""
    readonly property bool saved: !downloading && installerPath.length > 0

    title: L10n.updateAvailable
    width: 470
    height: downloading || saved ? 160 : Math.min(360, 160 + (notesView.visible ? notesView.contentHeight + 10 : 0)
                                                       + (failureText.visible ? failureText.height + 6 : 0))

    onRejected: cancel()

    contentItem: Item {
        Text {
            id: message
            objectName: "updateAppMessage"
            anchors.top: parent.top
            anchors.topMargin: 4
            width: parent.width
            text: dialog.downloading ? L10n.downloadingUpdate
                                     : dialog.saved ? L10n.complete : L10n.newVersionAvailable
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "black"
            font.family: Theme.verdana
            font.pixelSize: 14
        }

        // Where the installer is: the system opens it, but nothing says
        // whether anything took it.
        TextEdit {
            id: savedPath
            objectName: "installerPath"
            anchors.top: message.bottom
            anchors.topMargin: 10
            width: parent.width
            visible: dialog.saved
            readOnly: true
            selectByMouse: true
            text: dialog.installerPath
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.WrapAnywhere
            color: "#232323"
            font.family: Theme.verdana
            font.pixelSize: 12
        }

        Text {
            id: failureText
            objectName: "updateFailure"
            anchors.top: message.bottom
            anchors.topMargin: 6
            width: parent.width
            visible: !dialog.downloading && dialog.failure.length > 0
            text: L10n.downloadError + dialog.failure
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: "#d51c1c"
            font.family: Theme.verdana
            font.pixelSize: 12
        }

        Rectangle {
            anchors.fill: notesView
            anchors.margins: -4
            visible: notesView.visible
            radius: 4
            color: "#D0D0D0"
        }

        ScrollView {
            id: notesView
            objectName: "releaseNotesView"
            anchors.top: failureText.visible ? failureText.bottom : message.bottom
            anchors.topMargin: 12
            anchors.bottom: progress.visible ? progress.top : buttons.top
            anchors.bottomMargin: 12
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.right: parent.right
            anchors.rightMargin: 4
            visible: !dialog.downloading && !dialog.saved && dialog.releaseNotes.length > 0
            clip: true
            contentWidth: availableWidth
            contentHeight: notes.implicitHeight
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            ScrollBar.vertical.policy: contentHeight > height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

            Text {
                id: notes
                objectName: "releaseNotes"
                width: notesView.availableWidth
                text: dialog.releaseNotes
                textFormat: Text.StyledText
                wrapMode: Text.Wrap
                color: "black"
                linkColor: "#1771e0"
                font.family: Theme.verdana
                font.pixelSize: 12
                // Only web pages open; any other link does nothing.
                onLinkActivated: {
                    if (/^https?:\/\//i.test(link))
                        Qt.openUrlExternally(link)
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    cursorShape: notes.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
        }

        ProgressBar {
            id: progress
            objectName: "updateProgress"
            anchors.bottom: buttons.top
            anchors.bottomMargin: 14
            anchors.horizontalCenter: parent.horizontalCenter
            width: dialog.width - 28
            height: 6
            visible: dialog.downloading
            from: 0
            to: 100
            value: dialog.updater ? dialog.updater.progress : 0

            background: Rectangle {
                implicitHeight: 6
                radius: 3
                color: "#E0E0E0"
            }
            contentItem: Item {
                implicitHeight: 6
                Rectangle {
                    width: progress.visualPosition * parent.width
                    height: parent.height
                    radius: 3
                    color: "#1771E0"
                }
            }
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 4
            spacing: 10

            DialogButton {
                objectName: "updateNowButton"
                visible: !dialog.downloading && !dialog.saved
                text: L10n.updateNow
                fontWeiht: Font.Medium
                onClicked: dialog.yes()
            }

            DialogButton {
                objectName: "laterButton"
                visible: !dialog.downloading && !dialog.saved
                text: L10n.later
                fontWeiht: Font.Medium
                backgroundColor: "#898989"
                onClicked: dialog.no()
            }

            DialogButton {
                objectName: "cancelUpdateButton"
                visible: dialog.downloading
                text: L10n.cancel
                fontWeiht: Font.Medium
                onClicked: dialog.cancel()
            }

            DialogButton {
                objectName: "okButton"
                visible: dialog.saved
                text: L10n.ok
                fontWeiht: Font.Medium
                onClicked: dialog.close()
            }
        }
    }
}
