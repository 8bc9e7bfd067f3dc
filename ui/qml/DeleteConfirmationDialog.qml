import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "custom"

// Stand-in of the delete confirmation; the application ties the dialog's
// own accepted() to the file that asked.
BaseDialog {
    id: dialog

    title: L10n.deleteFile
    width: 360
    height: 160
}
