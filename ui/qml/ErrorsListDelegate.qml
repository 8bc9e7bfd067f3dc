import QtQuick 2.15
import LibraryModelData 1.0
import L10n 1.0
import "theme"

// One row of the error list: the kind of error and, for file errors, the
// message in red. A row of a product opens it when clicked.
Item {
    id: row

    property int errorType: LibraryErrorType.GeneralError
    property string errorText
    property int errorItemIndex: -1

    // The user asked for the row's product.
    signal productRequested(int sourceIndex)

    readonly property bool withProduct: errorItemIndex >= 0
    readonly property bool fileError: errorType === LibraryErrorType.DownloadError
                                      || errorType === LibraryErrorType.UpdateFileError
                                      || errorType === LibraryErrorType.DeleteFileError

    height: 40

    function kindText() {
        switch (errorType) {
        case LibraryErrorType.DownloadError: return L10n.downloadError
        case LibraryErrorType.UpdateFileError: return L10n.filesFailedToUpdate
        case LibraryErrorType.DeleteFileError: return L10n.filesFailedToDelete
        case LibraryErrorType.RefreshLibraryError: return L10n.errorRefreshingLibrary
        default: return errorText
        }
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter

        // Alone in its row, the text takes a second line when it needs one.
        Text {
            id: first
            objectName: "errorKind"
            width: Math.min(implicitWidth, parent.width)
            text: row.kindText()
            textFormat: Text.PlainText
            wrapMode: row.fileError ? Text.NoWrap : Text.Wrap
            maximumLineCount: row.fileError ? 1 : 2
            elide: Text.ElideRight
            color: "black"
            font.family: Theme.verdana
            font.pixelSize: 14
        }

        Text {
            objectName: "errorMessage"
            width: parent.width - first.width
            visible: row.fileError
            text: row.fileError ? row.errorText : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "#d51c1c"
            font.family: Theme.montserrat
            font.weight: Font.DemiBold
            font.pixelSize: 14
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "#e9e9e9"
    }

    MouseArea {
        anchors.fill: parent
        enabled: row.withProduct
        cursorShape: row.withProduct ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: row.productRequested(row.errorItemIndex)
    }
}
