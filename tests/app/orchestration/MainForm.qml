import QtQuick 2.15

// The test's root scene: the named items the program looks up, recording
// what the program does with them.
Item {
    id: root
    property int firstLoginInfoCalls: 0

    function showFirstLoginInfo() { firstLoginInfoCalls += 1 }

    Item {
        objectName: "askFreeSpaceDialog"
        signal cancel()
        signal tryAgain()
        property string requiredSpace
        property string availableSpace
        property int openCalls: 0
        property int closeCalls: 0
        property bool opened: false
        function open() { openCalls += 1; opened = true }
        function close() { closeCalls += 1; opened = false }
    }
    Item { objectName: "askDeleteDialog"; signal accepted(); function open() {} function close() {} }
    Item { objectName: "askUpdateFileDialog"; function open() {} function close() {} }
    Item { objectName: "askUpdateAppDialog"; signal yes(); signal no(); signal cancel(); property string releaseNotes; function open() {} function close() {} }
    Item { objectName: "pdfViewer"; function show() {} function close() {} function setFileName(name) {} }
    Item { objectName: "pdfChooseDialog"; function open() {} function close() {} }
}
