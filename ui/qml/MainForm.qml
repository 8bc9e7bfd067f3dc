import QtQuick 2.15

// Stand-in root scene: the named items the program looks up, until the real
// scenes arrive.
Rectangle {
    id: root
    color: "#f4f1ea"

    function showFirstLoginInfo() {
    }

    Text {
        anchors.centerIn: parent
        text: "Tamarindhall"
        font.family: "Josefin Sans"
        font.pixelSize: 32
    }

    Item {
        id: askDeleteDialog
        objectName: "askDeleteDialog"
        signal accepted()
        function open() { visible = true }
        function close() { visible = false }
        visible: false
    }

    Item {
        objectName: "askUpdateFileDialog"
        function open() { visible = true }
        function close() { visible = false }
        visible: false
    }

    Item {
        objectName: "askFreeSpaceDialog"
        signal cancel()
        signal tryAgain()
        property string requiredSpace
        property string availableSpace
        function open() { visible = true }
        function close() { visible = false }
        visible: false
    }

    Item {
        objectName: "askUpdateAppDialog"
        function open() { visible = true }
        function close() { visible = false }
        visible: false
    }

    Item {
        objectName: "pdfViewer"
        function show() { visible = true }
        function close() { visible = false }
        function setFileName(fileName) { }
        visible: false
    }

    Item {
        objectName: "pdfChooseDialog"
        function open() { visible = true }
        function close() { visible = false }
        visible: false
    }
}
