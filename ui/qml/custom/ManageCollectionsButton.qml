import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import QtGraphicalEffects 1.15
import L10n 1.0

// The collection button: its list shows, for every collection, whether the
// current products (the library's selection, or the product of the details
// scene) are in it; a click on a row adds them or takes them out. Collection
// names are plain text.
StyledButton {
    id: button

    // In the product details scene the text starts further in.
    property bool productMode: false
    readonly property alias list: dropDown

    objectName: "manageCollectionsButton"
    implicitWidth: 190
    implicitHeight: 32
    leftPadding: productMode ? 18 : 9
    text: L10n.manageCollections
    iconSource: "qrc:///icons/folder_white.svg"
    iconWidth: 20
    iconHeight: 16
    iconRight: true
    backgroundColor: "#111"
    textColor: "white"

    // Opens the collection dialog of the root scene (null: create mode).
    function openCollectionDialog(collection) {
        dropDown.close()
        var item = button
        while (item && typeof item.showManageCollectionDialog !== "function")
            item = item.parent
        if (item)
            item.showManageCollectionDialog(collection)
    }

    // A click on a row: on the state icon of a partly ticked row it adds the
    // missing products; anywhere else it toggles.
    function clickRow(row, onStateIcon) {
        var at = manageCollectionsModel.index(row, 0)
        var state = manageCollectionsModel.data(at, manageCollectionsModel.roleType("selectionState"))
        if (onStateIcon && state === Qt.PartiallyChecked)
            manageCollectionsModel.setData(at, Qt.Checked, 10)
        else
            manageCollectionsModel.setData(at, true, manageCollectionsModel.roleType("toggleState"))
    }

    onClicked: dropDown.visible ? dropDown.close() : dropDown.open()

    Popup {
        id: dropDown
        objectName: "manageCollectionsList"

        y: button.height + 5
        width: 300
        height: {
            var window = button.Window.window
            var wanted = content.implicitHeight + topPadding + bottomPadding
            if (!window || !window.contentItem)
                return wanted
            var top = button.mapToItem(window.contentItem, 0, y).y
            return Math.max(0, Math.min(wanted, window.contentItem.height - top))
        }
        modal: false
        padding: 1
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnReleaseOutsideParent
        onAboutToShow: rows.positionViewAtBeginning()

        background: Item {
            DropShadow {
                anchors.fill: frame
                source: frame
                radius: 12
                samples: 25
                color: "#50000000"
            }
            Rectangle {
                id: frame
                anchors.fill: parent
                color: "white"
                radius: 8
                border.color: "#c2c2c2"
            }
        }

        contentItem: Flickable {
            id: content
            clip: true
            implicitHeight: column.height
            contentHeight: column.height
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: column
                width: parent.width

                Button {
                    id: header
                    objectName: "createNewCollectionHeader"
                    x: 6
                    height: 36
                    flat: true
                    text: "+ " + L10n.createNewCollection
                    onClicked: button.openCollectionDialog(null)
                    background: Item {}
                    contentItem: Text {
                        text: header.text
                        textFormat: Text.PlainText
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: "#1771e0"
                    }
                }

                Rectangle {
                    width: parent.width
                    height: 1
                    color: "#c2c2c2"
                }

                ListView {
                    id: rows
                    width: parent.width
                    height: contentHeight
                    interactive: false
                    // Filled only while the list is open.
                    model: dropDown.visible ? manageCollectionsModel : null

                    delegate: Item {
                        id: row

                        readonly property int state: model.selectionState
                        readonly property bool busy: model.hasNetworkIOState

                        objectName: "collectionRow" + index
                        width: ListView.view.width
                        height: index > 0 ? 33 : 32

                        Rectangle {
                            visible: index > 0
                            width: parent.width
                            height: 1
                            color: "#c2c2c2"
                        }

                        Rectangle {
                            anchors.fill: parent
                            anchors.topMargin: index > 0 ? 1 : 0
                            color: rowArea.containsMouse ? "#30d3d3d3" : "transparent"
                        }

                        MouseArea {
                            id: rowArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: button.clickRow(index, false)
                        }

                        Text {
                            anchors.left: parent.left
                            anchors.leftMargin: 15
                            anchors.right: stateIcon.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.verticalCenterOffset: index > 0 ? 1 : 0
                            text: model.modelData
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            font.pixelSize: 13
                            color: row.state === Qt.Checked ? "#06a355" : "#2a2a2a"
                        }

                        Item {
                            id: stateIcon
                            objectName: "collectionStateIcon"
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.verticalCenterOffset: index > 0 ? 1 : 0
                            width: 16
                            height: 16

                            Image {
                                anchors.centerIn: parent
                                visible: !row.busy && row.state !== Qt.Unchecked
                                width: row.state === Qt.Checked ? 14 : 16
                                height: row.state === Qt.Checked ? 10 : 16
                                sourceSize: Qt.size(width * 2, height * 2)
                                source: row.state === Qt.Checked ? "qrc:///icons/check.svg"
                                                                 : "qrc:///icons/plus-square.svg"
                            }

                            Image {
                                anchors.centerIn: parent
                                visible: row.busy
                                width: 16
                                height: 16
                                sourceSize: Qt.size(32, 32)
                                source: "qrc:///icons/loading_blue.svg"

                                RotationAnimator on rotation {
                                    running: row.busy && dropDown.visible
                                    from: 0
                                    to: 360
                                    duration: 1000
                                    loops: Animation.Infinite
                                }
                            }

                            MouseArea {
                                anchors.fill: parent
                                anchors.margins: -6
                                cursorShape: Qt.PointingHandCursor
                                onClicked: button.clickRow(index, true)
                            }
                        }
                    }
                }
            }
        }
    }
}
