import QtQuick 2.15
import QtQuick.Controls 1.4 as C1
import QtQuick.Controls.Styles 1.4 as C1Styles

// The open book's table of contents: titles (always plain text) with their
// page numbers; a click on a row or on its indicator expands or collapses it,
// and a click on a row also emits clicked(index).
C1.TreeView {
    id: tree

    headerVisible: false
    horizontalScrollBarPolicy: Qt.ScrollBarAlwaysOff
    alternatingRowColors: false
    backgroundVisible: true
    frameVisible: false

    function toggle(index) {
        if (!model || !model.hasChildren(index))
            return
        if (isExpanded(index))
            collapse(index)
        else
            expand(index)
    }

    // A click on the indicator toggles the item itself before clicked().
    property bool toggledByIndicator: false

    function forgetIndicator() {
        toggledByIndicator = false
    }

    onExpanded: {
        toggledByIndicator = true
        Qt.callLater(forgetIndicator)
    }
    onCollapsed: {
        toggledByIndicator = true
        Qt.callLater(forgetIndicator)
    }
    onClicked: {
        if (!toggledByIndicator)
            toggle(index)
        toggledByIndicator = false
    }

    C1.TableViewColumn {
        role: "title"
        width: tree.viewport.width - 2
        resizable: false
        movable: false
    }

    C1.TableViewColumn {
        role: "pageNumber"
        visible: false
    }

    itemDelegate: Rectangle {
        color: hover.containsMouse ? "#DCDCDC" : "#FFF"

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 7
            anchors.right: pageText.left
            anchors.rightMargin: 7
            anchors.verticalCenter: parent.verticalCenter
            text: styleData.value === undefined ? "" : styleData.value
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "#232323"
            font.pixelSize: 12
        }

        Text {
            id: pageText
            anchors.right: parent.right
            anchors.rightMargin: 7
            anchors.verticalCenter: parent.verticalCenter
            text: tree.model && styleData.index !== undefined ? tree.model.userRoleData(styleData.index) : ""
            textFormat: Text.PlainText
            color: "#7e7e7e"
            font.pixelSize: 12
        }

        MouseArea {
            id: hover
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            hoverEnabled: true
        }
    }

    rowDelegate: Rectangle {
        height: 30
        color: "#FFF"
    }

    style: C1Styles.TreeViewStyle {
        backgroundColor: "#FFF"
        branchDelegate: Item {
            width: 16
            height: 16

            Text {
                anchors.centerIn: parent
                text: styleData.isExpanded ? "\u25e2" : "\u25e5"
                textFormat: Text.PlainText
                color: "red"
                font.pointSize: 8
                rotation: 45
            }
        }
    }
}
