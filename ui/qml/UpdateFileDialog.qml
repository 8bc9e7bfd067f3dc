import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "custom"

// Stand-in of the update question: the members its controller uses.
BaseDialog {
    id: dialog

    property string text
    property bool remember: false

    signal cancel()
    signal rename()
    signal replace()

    title: L10n.updateFile
    width: 470
    height: 160

    contentItem: Text {
        text: dialog.text
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
    }
}
