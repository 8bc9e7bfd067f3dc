import QtQuick 2.15
import QtQuick.Controls 2.15
import "../theme"
import "../custom"
import L10n 1.0
import "../js/LibraryActions.js" as Actions
import "../js/RoundedShader.js" as RoundedShader

// One product of the tile view: the cover with the check box and the action
// button, the progress bar, the title strip and the publisher and rule
// system below it. Every text is the store's plain text.
Item {
    id: tile

    property string title
    property string publisher
    property string ruleSystem
    property string thumbURL
    property string coverURL
    property bool selected: false
    // The product's file list and the product (ItemFilesModel, LibraryItem).
    property var files: null
    property var item: null
    property bool selectionMode: false
    // No product is selected in the whole library.
    property bool noneSelected: true
    property bool scrollBarShown: false

    readonly property string actionState: Actions.actionState(files, false)
    readonly property bool actionShown: !files || !files.anyFilesDownloaded || files.anyFileUpdateAvailable
    readonly property bool downloadedLook: !!files && (files.anyFilesDownloaded || files.anyFileUpdateAvailable)

    // The user toggled the selection; selected holds the new value.
    signal selectionToggled(bool selected)
    signal detailsRequested()

    // Set while the view keeps the tile for a row to come (reuseItems): its
    // images let go (a running download stops), and come back asked anew, so
    // that a cover that failed is tried again when its row shows again.
    property bool pooled: false
    // In a view (see LibraryTileView): whether it skims past the tiles,
    // where its last frame showed it, and the part of its content that
    // shows (viewHeight -1: the tile is in no view).
    property bool skimmed: false
    property real lastFrameTop: 0
    property real viewTop: 0
    property real viewHeight: -1
    // Only a tile in view asks for its images, and not while the view skims
    // or has jumped since its last frame: a tile that left the view (kept
    // by the view for later, or skimmed past) lets them go, so that the
    // tiles in view are served first.
    readonly property bool asksForImages: !pooled && (viewHeight < 0 || (!skimmed
                                          && Math.abs(viewTop - lastFrameTop) <= viewHeight
                                          && y + height > viewTop && y < viewTop + viewHeight))

    GridView.onPooled: {
        tile.pooled = true
        if (content.item)
            content.item.closeErrorTip()
    }
    GridView.onReused: tile.pooled = false
    // The view may give the tile another product in place (a search or a
    // sort): a tip about the last one goes.
    onItemChanged: {
        if (content.item)
            content.item.closeErrorTip()
    }

    function toggleSelection() {
        tile.selectionToggled(!tile.selected)
    }

    // A click on the cover.
    function activateCover() {
        if (!tile.noneSelected)
            tile.toggleSelection()
        else if (tile.files && tile.files.oneFileDownloaded && !tile.files.anyFileIsErrored)
            tile.item.openOneFile()
        else
            tile.detailsRequested()
    }

    // A click on the title strip or the information area.
    function activateInfo() {
        if (!tile.noneSelected)
            tile.toggleSelection()
        else
            tile.detailsRequested()
    }

    function activateAction() {
        if (tile.selectionMode) {
            tile.toggleSelection()
            return
        }
        switch (Actions.clickAction(tile.actionState)) {
        case "download":
            tile.item.downloadAllFiles()
            break
        case "update":
            tile.item.updateAllFiles()
            break
        case "errorTip":
            if (content.item)
                content.item.showErrorTip(tile.files ? tile.files.lastError : "")
            break
        default:
            tile.detailsRequested()
        }
    }

    // The card's shadow: two soft rims below it, drawn without an effect
    // pass, so that a grid of cards scrolls smoothly. Each is drawn as a
    // border a little wider than its rim shows beside and below the card
    // (the card hides the rest): a software renderer fills no shadow under
    // the card.
    Rectangle {
        x: card.x - 1
        y: card.y + 2
        width: card.width + 2
        height: card.height + 2
        radius: card.radius + 1
        color: "transparent"
        border.width: 6
        border.color: tile.selected ? "#70000000" : "#55000000"
        opacity: 0.6
    }
    Rectangle {
        x: card.x - 2
        y: card.y + 1
        width: card.width + 4
        height: card.height + 4
        radius: card.radius + 2
        color: "transparent"
        border.width: 7
        border.color: tile.selected ? "#70000000" : "#55000000"
        opacity: 0.3
    }

    // The card and what it holds are placed by bindings, not anchors: a
    // binding has its value while the tile is being made, an anchor only
    // once the tile is complete, after its texts were laid out once at the
    // wrong width. A search or a sort makes a screenful of tiles at once.
    Rectangle {
        id: card
        objectName: "tileCard"
        readonly property real margin: 7
        x: margin
        y: margin
        width: tile.width - 2 * margin - (tile.scrollBarShown ? Theme.scrollBarLibraryViewWidth / 2 + 2 : 0)
        height: tile.height - 2 * margin
        radius: 9
        // Under a cover or thumbnail, which fills the whole card, the card
        // draws nothing (the picture draws its colour where it is
        // transparent): a software renderer fills each layer it draws.
        color: picture.visible ? "transparent" : picture.under

        readonly property real infoHeight: 38 + radius / 2
        readonly property real coverHeight: height - infoHeight - titleStrip.height

        // The thumbnail until the cover is in, both decoded at the card's
        // size and drawn by one effect: a search or a sort builds a screenful
        // of tiles at once, and an effect is the heaviest part of a tile.
        Image {
            id: thumbnail
            objectName: "tileThumbnail"
            width: card.width
            height: card.height
            visible: false
            asynchronous: true
            // Each tile asks the provider itself, so that a cover that failed
            // (shown as the book) is tried again when its tile comes back.
            cache: false
            fillMode: Image.PreserveAspectCrop
            sourceSize: cover.sourceSize
            source: tile.asksForImages ? Actions.webImage(tile.thumbURL) : ""
        }

        Image {
            id: cover
            objectName: "tileCover"
            width: card.width
            height: card.height
            visible: false
            asynchronous: true
            cache: false
            fillMode: Image.PreserveAspectCrop
            // The card's size but for the scroll bar's share: the scroll bar
            // showing up does not ask for every image again.
            sourceSize.width: Math.max(1, Math.round(tile.width - 2 * card.margin))
            sourceSize.height: Math.max(1, Math.round(tile.height - 2 * card.margin))
            source: tile.asksForImages ? Actions.webImage(tile.coverURL) : ""
        }

        ShaderEffect {
            id: picture
            readonly property Image shown: cover.status === Image.Ready ? cover : thumbnail

            width: card.width
            height: card.height
            visible: shown.status === Image.Ready

            property variant source: shown
            property size size: Qt.size(width, height)
            property real radius: card.radius
            property real desaturation: tile.downloadedLook ? 0 : 1
            property real brightness: tile.downloadedLook ? 0 : 0.5
            property color under: "#2e2e2e"
            // The part of the decoded image that fills the card, centred.
            readonly property real coverScale: Math.max(width / Math.max(1, shown.implicitWidth),
                                                   height / Math.max(1, shown.implicitHeight))
            property size visiblePart: Qt.size(Math.min(1, width / coverScale / Math.max(1, shown.implicitWidth)),
                                               Math.min(1, height / coverScale / Math.max(1, shown.implicitHeight)))

            fragmentShader: RoundedShader.fragment
        }

        Rectangle {
            id: titleStrip
            objectName: "tileTitleStrip"
            y: info.y - height
            width: card.width
            height: 26
            color: "#cf252b"
        }

        Rectangle {
            id: info
            objectName: "tileInfo"
            y: card.height - height
            width: card.width
            height: card.infoHeight
            radius: card.radius
            color: "#2e2e2e"
        }

        // What the card shows and answers to on top of its cover and strips,
        // made only while the view does not skim past the tile: in a skim the
        // view makes its tiles anew at every frame, and each is in view for
        // one frame only, so that the bare card is all it shows.
        Loader {
            id: content
            objectName: "tileContent"
            width: card.width
            height: card.height
            active: !tile.skimmed
            sourceComponent: tileContent
        }

        Rectangle {
            objectName: "tileSelectionLayer"
            width: card.width
            height: card.height
            radius: card.radius
            color: "#333"
            opacity: 0.3
            visible: tile.selectionMode && !tile.selected
        }
    }

    Component {
        id: tileContent

        Item {
            function showErrorTip(text) {
                errorTip.active = true
                errorTip.item.text = text
                errorTip.item.open()
            }

            function closeErrorTip() {
                if (errorTip.item)
                    errorTip.item.close()
            }

            // One area for the clicks on the whole card, which tells its
            // parts apart by the point: the action button, the check box (and
            // 4 pixels around it), the cover, and the title strip and
            // information below it. A tile is built with every search and
            // sort: one area instead of one per part. The texts' hover areas
            // lie above it and let clicks through.
            MouseArea {
                objectName: "tileClickArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    const inside = function (item, margin) {
                        return mouse.x >= item.x - margin && mouse.x < item.x + item.width + margin
                               && mouse.y >= item.y - margin && mouse.y < item.y + item.height + margin
                    }
                    if (actionButton.visible && inside(actionButton, 0))
                        tile.activateAction()
                    else if (inside(checkBox, 4))
                        tile.toggleSelection()
                    else if (mouse.y < card.coverHeight)
                        tile.activateCover()
                    else
                        tile.activateInfo()
                }
            }

            Image {
                id: checkBox
                objectName: "tileCheckBox"
                x: 8
                y: 8
                width: 24
                height: 24
                sourceSize: Qt.size(48, 48)
                source: tile.selected ? "qrc:///icons/tile_view/checkbox_checked.svg"
                                      : "qrc:///icons/tile_view/checkbox_unchecked.svg"
            }

            Rectangle {
                id: actionButton
                objectName: "tileActionButton"
                width: 45
                height: 45
                radius: width / 2
                x: (card.width - width) / 2
                y: (card.coverHeight - height) / 2 + 5
                visible: tile.actionShown
                color: tile.actionState === "error" || tile.actionState === "downloading"
                       ? Theme.actionButtonMain : Theme.downloadBackground

                SvgImageHDPI {
                    anchors.centerIn: parent
                    width: 25
                    height: 25
                    source: Actions.actionIcon(tile.actionState)
                    rotate: tile.actionState === "downloading"
                }
            }

            // Just above the title strip.
            Rectangle {
                objectName: "tileProgress"
                x: 0
                y: card.coverHeight - height
                width: parent.width
                height: 10
                visible: !!tile.files && tile.files.anyFileIsDownloading
                color: "#e0e0e0"

                Rectangle {
                    width: parent.width * Math.max(0, Math.min(1, tile.files ? tile.files.totalDownloadProgress : 0))
                    height: parent.height
                    color: "#0a73e4"
                }
            }

            // On the title strip.
            ElidedText {
                objectName: "tileTitle"
                x: 8
                y: card.coverHeight
                width: parent.width - 16
                height: titleStrip.height
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: tile.title
                color: "#ececec"
                font.family: Theme.montserrat
                font.weight: Font.DemiBold
                font.pixelSize: 13
            }

            // On the information area.
            Item {
                y: parent.height - height
                width: parent.width
                height: card.infoHeight

                Column {
                    x: 8
                    width: infoIcon.x - 4 - x
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3

                    TwoColorsText {
                        objectName: "tilePublisher"
                        width: parent.width
                        firstText: L10n.publisher + ": "
                        secondText: tile.publisher
                    }
                    TwoColorsText {
                        objectName: "tileRuleSystem"
                        width: parent.width
                        firstText: L10n.ruleSystem + ": "
                        secondText: tile.ruleSystem
                    }
                }

                Rectangle {
                    id: infoIcon
                    x: parent.width - 8 - width
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    radius: 10
                    color: "#464646"

                    // Drawn as SvgImageHDPI draws it, without its turning.
                    Image {
                        anchors.centerIn: parent
                        width: 12
                        height: 12
                        sourceSize: Qt.size(12, 12)
                        fillMode: Image.PreserveAspectFit
                        source: "qrc:///icons/info_white.svg"
                    }
                }
            }

            // Made the first time it opens: a tool tip per tile would weigh on
            // every tile a view builds, and a search or a sort builds a
            // screenful at once.
            Loader {
                id: errorTip
                active: false
                sourceComponent: ToolTip {
                    id: tip
                    objectName: "errorTip"
                    parent: actionButton
                    timeout: 4000
                    contentItem: Text {
                        text: tip.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
