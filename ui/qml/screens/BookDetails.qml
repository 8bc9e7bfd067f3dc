import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import LibraryModelData 1.0
import "../theme"
import "../custom"
import "../js/LibraryActions.js" as Actions

// One product of the library: its cover, four facts, the collection button
// and its files, each with the action its state offers. The texts are read
// when the scene gets its row; the file list follows its model.
Rectangle {
    id: bookDetails

    // The OnlineLibrary row shown; -1 (or a row that no longer exists) shows
    // nothing.
    property int bookIndex: -1

    // The product as read when the scene got its row.
    property QtObject product: null
    property QtObject filesModel: null
    property string title
    property string publisher
    property string ruleSystem
    property string lastModified
    property string downloadedDate
    property url coverURL
    property url thumbURL

    // Width over height of the thumbnail's picture (of the cover's while the
    // thumbnail has none); 0 while neither is known.
    readonly property real coverRatio: {
        var images = [cover.quickImage, cover.mainImage]
        for (var i = 0; i < images.length; ++i) {
            var image = images[i]
            if (image.status === Image.Ready && image.implicitWidth > 0 && image.implicitHeight > 0)
                return image.implicitWidth / image.implicitHeight
        }
        return 0
    }
    // The whole height below the bar, unless the cover would then take more
    // than half the width.
    readonly property real coverHeight: {
        var h = Math.max(0, height - topBar.height)
        if (coverRatio > 0 && coverRatio * h > width / 2)
            return (width / 2) / coverRatio
        return h
    }

    signal goBack()

    color: "#2a2a2a"

    onBookIndexChanged: readProduct()
    Component.onCompleted: readProduct()

    function readProduct() {
        var item = bookIndex >= 0 ? onlineLibrary.get(bookIndex, "libraryItemObject") : null
        product = item ? item : null
        var text = function(role) {
            var value = product ? onlineLibrary.get(bookIndex, role) : ""
            return value === undefined || value === null ? "" : String(value)
        }
        title = text("title")
        publisher = text("publisher")
        ruleSystem = text("ruleSystem")
        lastModified = text("lastModified")
        downloadedDate = product && product.downloadedDate.length > 0 ? text("downloadedDate") : ""
        coverURL = text("coverURL")
        thumbURL = text("thumbURL")
        var files = product ? onlineLibrary.get(bookIndex, "filesModel") : null
        filesModel = files ? files : null
    }

    Rectangle {
        id: topBar
        width: parent.width
        height: 64
        color: "#232323"

        ImageButton {
            id: backButton
            objectName: "bookDetailsBackButton"
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            icon.width: 20
            icon.height: 20
            icon.source: "qrc:///icons/arrow_left_white.svg"
            Accessible.name: L10n.back
            onClicked: bookDetails.goBack()
        }

        Text {
            objectName: "bookTitle"
            x: 50
            width: parent.width - x - 20
            anchors.verticalCenter: parent.verticalCenter
            text: bookDetails.title
            textFormat: Text.PlainText
            color: "#fff"
            font.family: Theme.verdana
            font.pixelSize: 16
            elide: Text.ElideRight
        }
    }

    QuickImage {
        id: cover
        objectName: "cover"
        y: topBar.height
        height: bookDetails.coverHeight
        width: height * bookDetails.coverRatio
        // Through the program's cover cache, as in the library views: only
        // web addresses, and a placeholder when the store cannot be reached.
        quickSource: Actions.webImage(bookDetails.thumbURL)
        mainSource: Actions.webImage(bookDetails.coverURL)
    }

    Item {
        id: side
        x: cover.width + 20
        y: topBar.height + 20
        width: Math.max(0, parent.width - x - 20)
        height: Math.max(0, parent.height - y - 20)

        // The collection button of this one product: its list measures the
        // collections against the product the details scene shows.
        ManageCollectionsButton {
            id: collectionButton
            productMode: true
            width: Math.min(parent.width, collectionLabel.advanceWidth + iconWidth + 7 + leftPadding + rightPadding)
            height: 32
            rightPadding: 18
            backgroundColor: "#2a2a2a"
            borderColor: "#fff"

            TextMetrics {
                id: collectionLabel
                font: collectionButton.font
                text: collectionButton.text
            }
        }

        Row {
            id: facts
            anchors.top: collectionButton.bottom
            anchors.topMargin: 20
            width: parent.width
            height: 110
            spacing: 20

            readonly property real columnWidth: Math.max(0, Math.min(400, (width - spacing) / 2))

            Column {
                width: facts.columnWidth
                spacing: 20

                DoubleText {
                    objectName: "publisherText"
                    width: parent.width
                    topLabel: L10n.publisher.toUpperCase()
                    bottomLabel: bookDetails.publisher
                }

                DoubleText {
                    objectName: "downloadedText"
                    width: parent.width
                    topLabel: L10n.downloaded.toUpperCase()
                    bottomLabel: bookDetails.downloadedDate
                }
            }

            Column {
                width: facts.columnWidth
                spacing: 20

                DoubleText {
                    objectName: "ruleSystemText"
                    width: parent.width
                    topLabel: L10n.ruleSystem.toUpperCase()
                    bottomLabel: bookDetails.ruleSystem
                }

                DoubleText {
                    objectName: "lastUpdatedText"
                    width: parent.width
                    topLabel: L10n.lastUpdated.toUpperCase()
                    bottomLabel: bookDetails.lastModified
                }
            }
        }

        ListView {
            id: fileList
            objectName: "fileList"
            anchors.top: facts.bottom
            anchors.topMargin: 20
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            spacing: 10
            model: bookDetails.filesModel

            ScrollBar.vertical: ScrollBar {}

            delegate: Item {
                id: fileRow

                readonly property int status: fileStatus
                readonly property QtObject file: fileObject
                readonly property bool canOpen: status === LibraryFile.Downloaded || status === LibraryFile.Local
                                                || status === LibraryFile.UpdateAvailable
                readonly property bool busy: status === LibraryFile.Downloading || status === LibraryFile.Queued
                readonly property bool showsProgress: status === LibraryFile.Remote
                                                      || status === LibraryFile.UpdateAvailable || busy
                                                      || status === LibraryFile.DownloadPaused
                // What the action button does in this state.
                readonly property string action: {
                    switch (status) {
                    case LibraryFile.Downloaded:
                    case LibraryFile.Local:
                        return "delete"
                    case LibraryFile.Remote:
                        return "download"
                    case LibraryFile.UpdateAvailable:
                        return "update"
                    case LibraryFile.DownloadError:
                        return "retry"
                    default:
                        return "cancel"
                    }
                }

                objectName: "fileRow" + index
                width: ListView.view.width
                height: 72

                Rectangle {
                    id: card
                    objectName: "card"
                    width: Math.max(0, fileRow.width - 36 - fileRow.height)
                    height: fileRow.height
                    radius: 4
                    color: fileRow.canOpen || fileRow.busy ? "#ebebeb" : "#919191"

                    Rectangle {
                        objectName: "progressFill"
                        x: 2
                        y: 2
                        height: parent.height - 4
                        width: Math.max(0, Math.min(1, downloadProgress)) * (parent.width - 4)
                        radius: 4
                        color: "#1771e0"
                        visible: fileRow.showsProgress
                    }

                    Item {
                        id: stateIcon
                        x: 20
                        width: 26
                        height: 26
                        anchors.verticalCenter: parent.verticalCenter

                        SvgImageHDPI {
                            objectName: "eyeIcon"
                            anchors.centerIn: parent
                            width: 22
                            height: 22
                            visible: !fileRow.busy
                            source: fileRow.canOpen ? "qrc:///icons/eye_gray.svg" : "qrc:///icons/eye-slash_gray.svg"
                        }

                        SvgImageHDPI {
                            objectName: "busyIcon"
                            anchors.fill: parent
                            visible: fileRow.busy
                            rotate: visible
                            source: "qrc:///icons/loading_blue.svg"
                        }
                    }

                    Text {
                        objectName: "fileName"
                        anchors.left: stateIcon.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        text: localFileName.length > 0 ? localFileName : serverFileName
                        textFormat: Text.PlainText
                        color: Theme.mainTextColor
                        font.family: Theme.verdana
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }

                    MouseArea {
                        objectName: "cardArea"
                        anchors.fill: parent
                        cursorShape: fileRow.canOpen ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: {
                            if (fileRow.canOpen && fileRow.file)
                                fileRow.file.openInDefaultViewer()
                        }
                    }
                }

                CircleButton {
                    objectName: "actionButton"
                    readonly property string fileAction: fileRow.action
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    width: fileRow.height
                    height: fileRow.height
                    icon.width: 24
                    icon.height: 24
                    icon.source: {
                        switch (fileRow.action) {
                        case "delete":
                            return "qrc:///icons/trash_white.svg"
                        case "download":
                        case "update":
                            return "qrc:///icons/download_white.svg"
                        case "retry":
                            return "qrc:///icons/retry_blue.svg"
                        default:
                            return "qrc:///icons/close_white.svg"
                        }
                    }
                    color: fileRow.action === "download" || fileRow.action === "update" ? Theme.downloadBackground
                         : fileRow.action === "retry" ? "#FFF" : Theme.deleteRedBackground
                    onClicked: {
                        var file = fileRow.file
                        if (!file)
                            return
                        switch (fileRow.action) {
                        case "delete":
                            file.askAndDeleteFile()
                            break
                        case "download":
                        case "retry":
                            file.startDownload()
                            break
                        case "update":
                            file.updateDownload()
                            break
                        default:
                            file.cancelDownload()
                            break
                        }
                    }
                }
            }
        }
    }
}
