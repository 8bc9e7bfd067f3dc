import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "theme"
import "custom"

// The error list, opened from the status bar: every error of the run, live.
// A row of a product still in the library closes the list and opens the
// product's details.
BaseDialog {
    id: dialog

    // The user asked for the product at this row of the library list model.
    signal openProduct(int sourceIndex)

    width: 480
    height: 360
    padding: 0

    header: Rectangle {
        implicitHeight: 40
        color: "#232323"
        radius: 4

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }

        Rectangle {
            width: 85
            height: parent.height
            color: "#d51c1c"
            radius: 4

            Rectangle {
                anchors.right: parent.right
                width: parent.radius
                height: parent.height
                color: parent.color
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: parent.radius
                color: parent.color
            }

            Text {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.errors
                textFormat: Text.PlainText
                color: "#eee"
                font.family: Theme.montserrat
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
        }

        SvgImageHDPI {
            objectName: "dialogCloseIcon"
            anchors.right: parent.right
            anchors.rightMargin: 15
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            source: "qrc:///icons/close_white.svg"

            MouseArea {
                anchors.fill: parent
                anchors.margins: -4
                cursorShape: Qt.PointingHandCursor
                onClicked: dialog.reject()
            }
        }
    }

    contentItem: ListView {
        id: list
        objectName: "errorsList"
        clip: true
        model: errorsListModel
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: ErrorsListDelegate {
            width: list.width
            errorType: model.errorType
            errorText: model.errorText
            errorItemIndex: model.errorItemIndex
            onProductRequested: {
                // The row may name a product that has gone since.
                if (sourceIndex >= onlineLibrary.rowCount())
                    return
                dialog.reject()
                dialog.openProduct(sourceIndex)
            }
        }
    }
}
