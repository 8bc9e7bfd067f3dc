import QtQuick 2.15
import L10n 1.0
import "../theme"
import "../custom"

// The bar along the bottom edge that leads back to an open book.
Rectangle {
    id: backToReaderBar

    // The user asked for the reader.
    signal clicked()

    height: 40
    visible: false
    color: Qt.rgba(0.2, 0.2, 0.2, 0.9)

    SvgImageHDPI {
        anchors.right: label.left
        anchors.rightMargin: 25
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 9
        source: "qrc:///icons/pdfviewer/chevron-up.svg"
    }

    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 2 * (25 + 14 + 10))
        text: L10n.backToReader
        textFormat: Text.PlainText
        color: "#fff"
        elide: Text.ElideRight
        font.family: Theme.montserrat
        font.weight: Font.Medium
        font.pixelSize: 12
    }

    SvgImageHDPI {
        anchors.left: label.right
        anchors.leftMargin: 25
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 9
        source: "qrc:///icons/pdfviewer/chevron-up.svg"
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: backToReaderBar.clicked()
    }
}
