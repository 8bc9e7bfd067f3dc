import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import L10n 1.0
import LibraryModelData 1.0
import "plaintext.js" as PlainText

// The product details scene over the stand-in library: the texts read when
// the scene gets its row, the cover's size, and each file state's button,
// colours and clicks.
TestCase {
    id: testCase

    property Item scene: null
    readonly property var files: onlineLibrary.files

    name: "BookDetails"
    when: windowShown
    width: 1280
    height: 800

    function named(name, parentItem) {
        var item = findChild(parentItem ? parentItem : scene, name)
        verify(item, name)
        return item
    }

    function open(row, size) {
        var component = Qt.createComponent("qrc:/screens/BookDetails.qml")
        compare(component.status, Component.Ready, component.errorString())
        var properties = { "bookIndex": row, "width": size ? size.width : 1280, "height": size ? size.height : 800 }
        scene = createTemporaryObject(component, testCase.parent, properties)
        verify(scene)
        sceneTest.waitForFrame(scene)
        return scene
    }

    function fileRow(row) {
        var list = named("fileList")
        tryVerify(function() { return list.count > row && list.itemAtIndex(row) !== null })
        return list.itemAtIndex(row)
    }

    function init() {
        onlineLibrary.count = 1000
        onlineLibrary.product.downloadedDate = "2026-03-01"
        onlineLibrary.roles = {
            "publisher": "Quillmere Press", "ruleSystem": "Iron Rules", "lastModified": "2026-01-02",
            "downloadedDate": "Mar 1, 2026", "coverURL": "", "thumbURL": ""
        }
        files.setFiles(1)
    }

    function test_textsOfTheProduct() {
        open(7)
        compare(named("bookTitle").text, "Title 7")
        compare(named("publisherText").topLabel, L10n.publisher.toUpperCase())
        compare(named("publisherText").bottomLabel, "Quillmere Press")
        compare(named("ruleSystemText").topLabel, L10n.ruleSystem.toUpperCase())
        compare(named("ruleSystemText").bottomLabel, "Iron Rules")
        compare(named("lastUpdatedText").topLabel, L10n.lastUpdated.toUpperCase())
        compare(named("lastUpdatedText").bottomLabel, "2026-01-02")
        compare(named("downloadedText").topLabel, L10n.downloaded.toUpperCase())
        compare(named("downloadedText").bottomLabel, "Mar 1, 2026")
        compare(named("fileList").count, 1)
    }

    // The product's texts and its files' names show as they stand, their tool
    // tips too: markup is neither drawn nor fetched from.
    function test_storeTextsShowAsTheyStand() {
        fetchLog.clear()
        var texts = { title: PlainText.markup + " title", publisher: PlainText.markup + " publisher",
                      ruleSystem: PlainText.markup + " rules" }
        onlineLibrary.roles = { "title": texts.title, "publisher": texts.publisher, "ruleSystem": texts.ruleSystem,
                                "lastModified": "2026-01-02", "downloadedDate": "Mar 1, 2026", "coverURL": "",
                                "thumbURL": "" }
        files.setFiles(2)
        var localName = PlainText.markup + " local.pdf"
        files.setFile(1, LibraryFile.Downloaded, 1, localName)
        open(7)
        verify(PlainText.showsPlain(named("bookTitle"), texts.title))
        var facts = { publisher: named("publisherText"), ruleSystem: named("ruleSystemText") }
        for (var key in facts) {
            var shown = PlainText.textsHolding(facts[key], texts[key])
            verify(shown.length > 0, key)
            for (var i = 0; i < shown.length; ++i)
                verify(PlainText.showsPlain(shown[i], texts[key]), key)
            verify(PlainText.showsPlain(named("wholeValue", facts[key]).contentItem, texts[key]), key)
        }
        verify(PlainText.showsPlain(named("fileName", fileRow(1)), localName))
        wait(50)
        compare(fetchLog.addresses(), [])
    }

    function test_downloadDateOnlyWhenTheProductHasOne() {
        onlineLibrary.product.downloadedDate = ""
        open(7)
        compare(named("downloadedText").bottomLabel, "")
    }

    function test_textsDoNotFollowTheProduct() {
        open(7)
        onlineLibrary.roles = { "publisher": "Other", "downloadedDate": "later" }
        onlineLibrary.product.downloadedDate = "2026-04-01"
        wait(0)
        compare(named("publisherText").bottomLabel, "Quillmere Press")
        compare(named("downloadedText").bottomLabel, "Mar 1, 2026")
    }

    function test_noRowShowsNothing_data() {
        return [ { tag: "none", row: -1 }, { tag: "stale", row: 1000 } ]
    }

    function test_noRowShowsNothing(data) {
        open(data.row)
        compare(named("bookTitle").text, "")
        compare(named("publisherText").bottomLabel, "")
        compare(named("downloadedText").bottomLabel, "")
        compare(named("lastUpdatedText").bottomLabel, "")
        compare(named("fileList").count, 0)
    }

    function test_backButtonGoesBack() {
        open(1)
        var spy = createTemporaryObject(signalSpyComponent, testCase, { "target": scene, "signalName": "goBack" })
        mouseClick(named("bookDetailsBackButton"))
        compare(spy.count, 1)
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }

    function test_coverWithoutPicturesDividesByNothing() {
        open(1)
        var cover = named("cover")
        compare(scene.coverRatio, 0)
        compare(cover.height, 800 - 64)
        compare(cover.width, 0)
        verify(!isNaN(cover.x + cover.width + cover.height))
    }

    function test_coverSize_data() {
        // The logo is much wider than high; the icon is square.
        return [
            { tag: "wide picture, narrow scene", thumb: "https://covers.test/logos/Owlcairn-logo-245.png", width: 820, height: 440 },
            { tag: "wide picture, large scene", thumb: "https://covers.test/logos/Owlcairn-logo-245.png", width: 1280, height: 800 },
            { tag: "square picture, wide scene", thumb: "https://covers.test/icons/book.svg", width: 1280, height: 500 },
            { tag: "cover only", thumb: "", cover: "https://covers.test/icons/book.svg", width: 1280, height: 500 }
        ]
    }

    function test_coverSize(data) {
        onlineLibrary.roles = { "thumbURL": data.thumb, "coverURL": data.cover ? data.cover : "" }
        open(1, { "width": data.width, "height": data.height })
        var cover = named("cover")
        var image = data.thumb.length > 0 ? cover.quickImage : cover.mainImage
        tryCompare(image, "status", Image.Ready)
        var r = image.implicitWidth / image.implicitHeight
        var h = data.height - 64
        var expected = r * h > data.width / 2 ? (data.width / 2) / r : h
        fuzzyCompare(cover.height, expected, 0.01)
        fuzzyCompare(cover.width, expected * r, 0.01)
        verify(cover.width <= data.width / 2 + 0.01)
        // It follows the scene's size.
        scene.width = data.width * 2
        h = data.height - 64
        expected = r * h > data.width ? data.width / r : h
        fuzzyCompare(cover.height, expected, 0.01)
    }

    // The cover and its thumbnail come through the program's cover cache,
    // from web addresses only; a host that cannot be reached gives the
    // placeholder and no warning.
    function test_coverOnlyFromTheWebThroughTheCoverCache_data() {
        return [
            { tag: "https", address: "https://covers.test/icons/book.svg", source: "image://title/https://covers.test/icons/book.svg" },
            { tag: "unreachable host", address: "http://127.0.0.1:9/cover.png", source: "image://title/http://127.0.0.1:9/cover.png" },
            { tag: "a local file", address: "file:///etc/passwd", source: "" },
            { tag: "a resource", address: "qrc:///icons/book.svg", source: "" },
        ]
    }

    function test_coverOnlyFromTheWebThroughTheCoverCache(data) {
        onlineLibrary.roles = { "thumbURL": data.address, "coverURL": data.address }
        open(1)
        var cover = named("cover")
        compare(String(cover.quickImage.source), data.source)
        compare(String(cover.mainImage.source), data.source)
        if (data.source !== "")
            tryCompare(cover.mainImage, "status", Image.Ready)
    }

    // Per state: the action and its call, the button's colour and icon, the
    // progress fill, the card's colour, the eye or the turning icon, and what
    // a click on the card calls.
    function test_fileStates_data() {
        var blue = "#1771e0", red = "#d51c1c", white = "#ffffff", light = "#ebebeb", dark = "#919191"
        var eye = "qrc:///icons/eye_gray.svg", eyeSlash = "qrc:///icons/eye-slash_gray.svg"
        var open = ["openInDefaultViewer()"]
        return [
            { tag: "Remote", status: LibraryFile.Remote, action: "download", call: "startDownload()",
              icon: "download_white", colour: blue, fill: true, card: dark, eye: eyeSlash, busy: false, cardCalls: [] },
            { tag: "Local", status: LibraryFile.Local, action: "delete", call: "askAndDeleteFile()",
              icon: "trash_white", colour: red, fill: false, card: light, eye: eye, busy: false, cardCalls: open },
            { tag: "Downloaded", status: LibraryFile.Downloaded, action: "delete", call: "askAndDeleteFile()",
              icon: "trash_white", colour: red, fill: false, card: light, eye: eye, busy: false, cardCalls: open },
            { tag: "UpdateAvailable", status: LibraryFile.UpdateAvailable, action: "update", call: "updateDownload()",
              icon: "download_white", colour: blue, fill: true, card: light, eye: eye, busy: false, cardCalls: open },
            { tag: "Queued", status: LibraryFile.Queued, action: "cancel", call: "cancelDownload()",
              icon: "close_white", colour: red, fill: true, card: light, eye: "", busy: true, cardCalls: [] },
            { tag: "Downloading", status: LibraryFile.Downloading, action: "cancel", call: "cancelDownload()",
              icon: "close_white", colour: red, fill: true, card: light, eye: "", busy: true, cardCalls: [] },
            { tag: "DownloadPaused", status: LibraryFile.DownloadPaused, action: "cancel", call: "cancelDownload()",
              icon: "close_white", colour: red, fill: true, card: dark, eye: eyeSlash, busy: false, cardCalls: [] },
            { tag: "DownloadError", status: LibraryFile.DownloadError, action: "retry", call: "startDownload()",
              icon: "retry_blue", colour: white, fill: false, card: dark, eye: eyeSlash, busy: false, cardCalls: [] }
        ]
    }

    function test_fileStates(data) {
        files.setFiles(2)
        files.setFile(1, data.status, 0.4)
        open(3)
        var row = fileRow(1)
        var button = named("actionButton", row)
        var card = named("card", row)
        var fill = named("progressFill", row)

        compare(button.fileAction, data.action)
        compare(String(button.icon.source), "qrc:///icons/" + data.icon + ".svg")
        verify(Qt.colorEqual(button.color, data.colour), String(button.color))
        compare(fill.visible, data.fill)
        fuzzyCompare(fill.width, 0.4 * (card.width - 4), 0.01)
        verify(Qt.colorEqual(card.color, data.card), String(card.color))
        compare(named("busyIcon", row).visible, data.busy)
        compare(named("busyIcon", row).rotate, data.busy)
        compare(named("eyeIcon", row).visible, !data.busy)
        if (!data.busy)
            compare(String(named("eyeIcon", row).source), data.eye)
        compare(named("cardArea", row).cursorShape, data.cardCalls.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor)

        // A click on the name, then on the button; the other file sees none.
        mouseClick(named("fileName", row))
        compare(files.file(1).calls, data.cardCalls)
        mouseClick(button)
        compare(files.file(1).calls, data.cardCalls.concat([data.call]))
        compare(files.file(0).calls, [])
    }

    function test_rowFollowsItsFile() {
        open(3)
        var row = fileRow(0)
        var name = named("fileName", row)
        compare(name.text, "file-0.pdf")
        files.setFile(0, LibraryFile.Downloading, 0.25)
        compare(named("actionButton", row).fileAction, "cancel")
        fuzzyCompare(named("progressFill", row).width, 0.25 * (named("card", row).width - 4), 0.01)
        // The local name once there is one.
        files.setFile(0, LibraryFile.Downloaded, 1, "Local name.pdf")
        compare(name.text, "Local name.pdf")
        compare(named("actionButton", row).fileAction, "delete")
        compare(named("progressFill", row).visible, false)
    }

    function test_fileRowLeavesRoomForTheButton() {
        open(3)
        var row = fileRow(0)
        var button = named("actionButton", row)
        var card = named("card", row)
        compare(row.height, 72)
        compare(button.width, 72)
        compare(button.height, 72)
        compare(card.width, row.width - 36 - 72)
        compare(row.width - (button.x + button.width), 20)
    }

    function test_collectionButtonListsTheCollectionsOfThisProduct() {
        open(7)
        var button = named("manageCollectionsButton")
        compare(button.productMode, true)
        compare(button.text, L10n.manageCollections)
        verify(!button.list.visible)
        mouseClick(button)
        tryCompare(button.list, "visible", true)
        mouseClick(button)
        tryCompare(button.list, "visible", false)
    }
}
