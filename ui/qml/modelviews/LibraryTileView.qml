import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"

// Stand-in of the tile view: the products' titles in a grid.
GridView {
    id: tileView

    clip: true
    cellWidth: 230
    cellHeight: 310
    cacheBuffer: 800
    boundsBehavior: Flickable.StopAtBounds

    delegate: Rectangle {
        width: tileView.cellWidth - 14
        height: tileView.cellHeight - 14
        x: 7
        radius: 9
        color: "#2e2e2e"

        Text {
            anchors.fill: parent
            anchors.margins: 10
            text: model.title
            textFormat: Text.PlainText
            color: "#ececec"
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            font.family: Theme.montserrat
            font.pixelSize: 13
        }
    }
}
