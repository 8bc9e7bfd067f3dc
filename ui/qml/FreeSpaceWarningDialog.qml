import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "custom"

// Stand-in of the free-space warning: the members its controller uses.
BaseDialog {
    id: dialog

    property string requiredSpace
    property string availableSpace

    signal cancel()
    signal tryAgain()

    title: L10n.notEnoughFreeSpace
    width: 480
    height: 160
}
