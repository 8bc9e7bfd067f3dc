import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "custom"

// Stand-in of the application update dialog: the members the updater uses.
BaseDialog {
    id: dialog

    property string releaseNotes

    signal yes()
    signal no()
    signal cancel()

    width: 470
    height: 160

    onRejected: cancel()
}
