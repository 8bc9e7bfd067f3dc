import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "custom"

// Stand-in of the collection dialog: null collection means create mode.
BaseDialog {
    id: dialog

    property var collection: null

    title: collection ? L10n.editCollection : L10n.createCollection
    width: 480
    height: collection ? 145 : 180

    onRejected: collection = null
}
