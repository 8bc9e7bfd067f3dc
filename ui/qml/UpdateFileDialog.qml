import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "theme"
import "custom"

// The update question: what becomes of the old copy of a file whose update is
// about to be downloaded. The program writes the question into `text` and
// reads `remember` when the user answers.
BaseDialog {
    id: dialog

    property string text
    // Left as the user set it between questions.
    property alias remember: rememberBox.checked

    signal cancel()
    signal rename()
    signal replace()

    // Grows with the question, which stays on one line, up to the window's
    // width; a longer question is elided in the middle.
    readonly property real maximumWidth: parent ? Math.max(470, parent.width - 40) : 470

    // The answers side by side, as wide as their texts make them.
    readonly property real answersWidth: overwriteButton.width + renameButton.width + doNotUpdateButton.width + 2 * 10

    title: L10n.updateFile
    width: Math.min(maximumWidth, Math.max(470, Math.max(Math.ceil(questionMetrics.advanceWidth) + 20, answersWidth)
                                                + leftPadding + rightPadding))
    height: 160

    TextMetrics {
        id: questionMetrics
        font: question.font
        text: dialog.text
    }

    contentItem: Item {
        Text {
            id: question
            objectName: "updateFileQuestion"
            anchors.top: parent.top
            anchors.topMargin: 4
            width: parent.width
            text: dialog.text
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            color: "black"
            font.family: Theme.verdana
            font.pixelSize: 13

            MouseArea {
                id: questionArea
                anchors.fill: parent
                hoverEnabled: question.truncated
                acceptedButtons: Qt.NoButton
            }

            ToolTip {
                visible: question.truncated && questionArea.containsMouse
                delay: Theme.toolTipDelay
                timeout: Theme.toolTipTimeout
                contentItem: Text {
                    text: dialog.text
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    color: "white"
                }
                background: Rectangle { color: "#232323"; radius: 3 }
            }
        }

        DialogCheckBox {
            id: rememberBox
            objectName: "rememberBox"
            anchors.top: question.bottom
            anchors.topMargin: 12
            text: L10n.rememberMyChoice
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 4
            spacing: 10

            // 140 wide, or as wide as a longer text needs.
            DialogButton {
                id: overwriteButton
                objectName: "overwriteButton"
                width: Math.max(140, implicitContentWidth + 16)
                text: L10n.overwrite
                fontWeiht: Font.Medium
                onClicked: dialog.replace()
            }

            DialogButton {
                id: renameButton
                objectName: "renameButton"
                width: Math.max(140, implicitContentWidth + 16)
                text: L10n.renameOldFile
                fontWeiht: Font.Medium
                onClicked: dialog.rename()
            }
        }

        DialogButton {
            id: doNotUpdateButton
            objectName: "doNotUpdateButton"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 4
            width: implicitContentWidth + 8
            text: L10n.doNotUpdate
            fontWeiht: Font.Medium
            backgroundColor: "transparent"
            borderColor: "transparent"
            textColor: Qt.rgba(0.8, 0.1, 0.1, 1)
            onClicked: dialog.cancel()
        }
    }
}
