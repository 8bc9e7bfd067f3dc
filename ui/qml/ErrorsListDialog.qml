import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "custom"

// Stand-in of the error list.
BaseDialog {
    id: dialog

    title: L10n.errors
    width: 480
    height: 360
    padding: 0
}
