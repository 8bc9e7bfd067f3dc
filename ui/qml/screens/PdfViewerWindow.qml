import QtQuick 2.15
import QtQuick.Window 2.15
import L10n 1.0

// Stand-in of the reader window: the members the program and the root scene
// use. Created hidden; the program calls show() and setFileName(path).
Window {
    id: pdfViewerWindow

    property string currentBookPath: ""

    // The last open book was closed.
    signal allBooksAreClosed()

    function setFileName(fileName) {
        currentBookPath = fileName
    }

    title: L10n.pdfViewer
    width: 900
    height: 700
    visible: false
    color: "#2a2a2a"

    onClosing: allBooksAreClosed()
}
