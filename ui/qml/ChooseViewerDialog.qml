import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "custom"

// Stand-in of the viewer question: the members its controller uses.
BaseDialog {
    id: dialog

    signal yes()
    signal no()
    // The close icon's answer; an Escape closes without any of the three.
    signal reject()

    title: L10n.chooseViewer
    width: 380
    height: 180
}
