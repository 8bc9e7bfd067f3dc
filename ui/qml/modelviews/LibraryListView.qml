import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"

// Stand-in of the list view: one row per product with its title.
ListView {
    id: listView

    clip: true
    cacheBuffer: 800
    boundsBehavior: Flickable.StopAtBounds

    delegate: Item {
        width: listView.width
        height: 84

        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.bottomMargin: 4
            anchors.leftMargin: Theme.mainViewSideMargin
            anchors.rightMargin: Theme.mainViewSideMargin
            radius: 4
            color: "#fff"

            Text {
                anchors.left: parent.left
                anchors.leftMargin: 48
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: model.title
                textFormat: Text.PlainText
                color: Theme.mainTextColor
                elide: Text.ElideRight
                font.family: Theme.verdana
                font.pixelSize: 13
            }
        }
    }
}
