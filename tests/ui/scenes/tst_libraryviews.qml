import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import LibraryFilterType 1.0
import "qrc:/modelviews"
import "qrc:/components"
import "qrc:/js/LibraryActions.js" as Actions
import "plaintext.js" as PlainText

// The library views: each product's action state and button per view, where
// clicks go, the error tool tips, the grid's sizing, the tab and selection
// panels over the library model, and leaving selection mode under the update
// filter.
TestCase {
    id: testCase
    name: "LibraryViews"
    when: windowShown
    width: 900
    height: 700

    Component {
        id: filesComponent
        QtObject {
            property bool oneFileDownloaded: false
            property bool anyFilesDownloaded: false
            property bool anyFileIsDownloading: false
            property bool anyFileIsErrored: false
            property bool anyFileUpdateAvailable: false
            property real totalDownloadProgress: 0.4
            property string lastError: "<b>Disk full</b>"
        }
    }

    Component {
        id: itemComponent
        QtObject {
            property var calls: []
            function downloadAllFiles() { calls.push("downloadAllFiles") }
            function updateAllFiles() { calls.push("updateAllFiles") }
            function openOneFile() { calls.push("openOneFile") }
        }
    }

    Component {
        id: rowComponent
        LibraryRowDelegate {
            width: 800
            title: "A <i>title</i>"
            publisher: "Publisher"
            ruleSystem: "Rules"
        }
    }

    Component {
        id: tileComponent
        LibraryTileDelegate {
            width: 230
            height: 310
            title: "A title"
            publisher: "Publisher"
            ruleSystem: "Rules"
        }
    }

    Component {
        id: elidedComponent
        ElidedText {
            x: 300
            y: 300
            width: 120
        }
    }

    Component {
        id: coversModelComponent
        ListModel {}
    }

    // The library's model tells its views when a search or a filter laid its
    // rows out anew.
    Component {
        id: laidOutModelComponent
        ListModel {
            signal rowsLaidOutAnew()
        }
    }

    Component {
        id: tileViewComponent
        LibraryTileView {
            width: 700
            height: 600
            model: libraryModel
        }
    }

    Component {
        id: listViewComponent
        LibraryListView {
            width: 700
            height: 300
        }
    }

    // Over the library's own sort-and-filter model (libraryFixture).
    Component {
        id: libraryListComponent
        LibraryListView {
            width: 700
            height: 500
        }
    }

    Component {
        id: viewsPanelComponent
        MainViewsPanel {
            width: 900
            height: 600
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function keyText(key) {
        var bytes = new Uint8Array(key)
        var text = ""
        for (var i = 0; i < bytes.length; ++i)
            text += String.fromCharCode(bytes[i])
        return text
    }

    function find(parentItem, name) {
        return findChild(parentItem, name)
    }

    function flagsFor(data) {
        var files = createTemporaryObject(filesComponent, testCase)
        for (var key in data.flags)
            files[key] = data.flags[key]
        return files
    }

    function makeRow(flags, extra) {
        var properties = { files: flagsFor({ flags: flags }), item: createTemporaryObject(itemComponent, testCase) }
        for (var key in extra)
            properties[key] = extra[key]
        var row = createTemporaryObject(rowComponent, testCase.parent, properties)
        verify(row)
        return row
    }

    function makeTile(flags, extra) {
        var properties = { files: flagsFor({ flags: flags }), item: createTemporaryObject(itemComponent, testCase) }
        for (var key in extra)
            properties[key] = extra[key]
        var tile = createTemporaryObject(tileComponent, testCase.parent, properties)
        verify(tile)
        return tile
    }

    function test_actionState_data() {
        return [
            { tag: "nothing downloaded", flags: {}, row: "initial", tile: "initial", tileButton: true },
            { tag: "all downloaded, no update", flags: { anyFilesDownloaded: true, oneFileDownloaded: true },
              row: "downloaded", tile: "initial", tileButton: false },
            { tag: "update beside a downloaded file", flags: { anyFilesDownloaded: true, anyFileUpdateAvailable: true },
              row: "refresh", tile: "refresh", tileButton: true },
            { tag: "downloading", flags: { anyFileIsDownloading: true }, row: "downloading", tile: "downloading",
              tileButton: true },
            { tag: "downloading and in error", flags: { anyFileIsDownloading: true, anyFileIsErrored: true },
              row: "error", tile: "error", tileButton: true },
            { tag: "downloaded and in error", flags: { anyFilesDownloaded: true, anyFileIsErrored: true },
              row: "error", tile: "error", tileButton: false },
        ]
    }

    function test_actionState(data) {
        var row = makeRow(data.flags)
        compare(row.actionState, data.row)
        var tile = makeTile(data.flags)
        compare(tile.actionState, data.tile)
        compare(find(tile, "tileActionButton").visible, data.tileButton)
        // The tile's progress bar shows while a file downloads, error or not.
        compare(find(tile, "tileProgress").visible, !!data.flags.anyFileIsDownloading)
        compare(find(row, "rowProgress").visible, data.row === "downloading")
    }

    function test_rowActionClicks_data() {
        return [
            { tag: "initial", flags: {}, call: "downloadAllFiles", details: 0 },
            { tag: "refresh", flags: { anyFileUpdateAvailable: true }, call: "updateAllFiles", details: 0 },
            { tag: "downloading", flags: { anyFileIsDownloading: true }, call: "", details: 1 },
            { tag: "downloaded", flags: { anyFilesDownloaded: true }, call: "", details: 1 },
            { tag: "error", flags: { anyFileIsErrored: true }, call: "", details: 0, tip: true },
            { tag: "Ctrl, initial", flags: {}, ctrl: true, call: "", details: 1 },
            { tag: "Ctrl, refresh", flags: { anyFileUpdateAvailable: true }, ctrl: true, call: "", details: 1 },
            { tag: "Ctrl, error: the tool tip", flags: { anyFileIsErrored: true }, ctrl: true, call: "", details: 0,
              tip: true },
            { tag: "selection mode toggles", flags: {}, selectionMode: true, call: "", details: 0, toggles: 1 },
        ]
    }

    function test_rowActionClicks(data) {
        var row = makeRow(data.flags, { selectionMode: !!data.selectionMode })
        var details = createTemporaryObject(spyComponent, testCase, { target: row, signalName: "detailsRequested" })
        var toggles = createTemporaryObject(spyComponent, testCase, { target: row, signalName: "selectionToggled" })
        var button = find(row, "rowActionButton")
        mouseClick(button, button.width / 2, button.height / 2, Qt.LeftButton,
                   data.ctrl ? Qt.ControlModifier : Qt.NoModifier)
        compare(row.item.calls.length, data.call ? 1 : 0)
        if (data.call)
            compare(row.item.calls[0], data.call)
        compare(details.count, data.details)
        compare(toggles.count, data.toggles || 0)
        // The tip is made when it first opens.
        var tip = find(row, "errorTip")
        compare(!!tip && tip.visible, !!data.tip)
        if (data.tip) {
            compare(tip.text, "<b>Disk full</b>")
            compare(tip.timeout, 4000)
            compare(tip.contentItem.textFormat, Text.PlainText)
        }
    }

    function test_rowClicks_data() {
        return [
            { tag: "one file downloaded opens it", flags: { oneFileDownloaded: true, anyFilesDownloaded: true },
              call: "openOneFile", details: 0 },
            { tag: "one downloaded and one in error: details",
              flags: { oneFileDownloaded: true, anyFilesDownloaded: true, anyFileIsErrored: true }, call: "", details: 1 },
            { tag: "nothing downloaded: details", flags: {}, call: "", details: 1 },
            { tag: "selection mode toggles", flags: { oneFileDownloaded: true }, selectionMode: true, call: "",
              details: 0, toggles: 1 },
        ]
    }

    function test_rowClicks(data) {
        var row = makeRow(data.flags, { selectionMode: !!data.selectionMode })
        var details = createTemporaryObject(spyComponent, testCase, { target: row, signalName: "detailsRequested" })
        var toggles = createTemporaryObject(spyComponent, testCase, { target: row, signalName: "selectionToggled" })
        var title = find(row, "rowTitle")
        mouseClick(title, 5, title.height / 2)
        compare(row.item.calls.length, data.call ? 1 : 0)
        if (data.call)
            compare(row.item.calls[0], data.call)
        compare(details.count, data.details)
        compare(toggles.count, data.toggles || 0)
    }

    // As a check box control: a click toggles it and gives it the keyboard
    // focus, Space toggles it again.
    function test_rowCheckBoxToggles() {
        var row = makeRow({})
        var toggles = createTemporaryObject(spyComponent, testCase, { target: row, signalName: "selectionToggled" })
        var checkBox = find(row, "rowCheckBox")
        mouseClick(checkBox)
        compare(toggles.count, 1)
        compare(toggles.signalArguments[0][0], true)
        row.selected = true
        keyClick(Qt.Key_Space)
        compare(toggles.count, 2)
        compare(toggles.signalArguments[1][0], false)
        // Other keys pass on.
        keyClick(Qt.Key_A)
        compare(toggles.count, 2)
    }

    function test_rowErrorHover_data() {
        return [ { tag: "in error", errored: true }, { tag: "not in error, old error kept", errored: false } ]
    }

    function test_rowErrorHover(data) {
        var row = makeRow({ anyFileIsErrored: data.errored })
        var button = find(row, "rowActionButton")
        mouseMove(button, button.width / 2, button.height / 2)
        var timer = find(button, "errorHoverTimer")
        compare(timer.running, data.errored)
        if (data.errored) {
            tryVerify(function() { var tip = find(row, "errorTip"); return tip && tip.visible }, 10000)
        } else {
            wait(50)
            var tip = find(row, "errorTip")
            verify(!tip || !tip.visible)
        }
        // Leaving before the time stops it.
        mouseMove(row, 5, 5)
        verify(!timer.running)
    }

    function test_elidedTextShowsWholeInATip() {
        var longTitle = "The <b>Cartographer's</b> Grove: A Campaign Setting for Four to Six Players, Revised"
        var label = createTemporaryObject(elidedComponent, testCase.parent, { text: longTitle })
        verify(label.truncated)
        mouseMove(testCase.parent, 1, 1)
        mouseMove(label, 5, label.height / 2)
        mouseMove(label, 6, label.height / 2)
        tryVerify(function() { var tip = find(label, "wholeText"); return tip && tip.visible }, 10000)
        var tip = find(label, "wholeText")
        compare(tip.text, longTitle)
        verify(PlainText.showsPlain(tip.contentItem, longTitle))
        compare(tip.delay, 1000)
        compare(tip.timeout, 5000)
        mouseMove(testCase.parent, 1, 1)
        tryVerify(function() { return !find(label, "wholeText") })
        // A text that fits shows none.
        var fitting = createTemporaryObject(elidedComponent, testCase.parent, { text: "Short" })
        verify(!fitting.truncated)
        mouseMove(fitting, 2, 2)
        wait(1200)
        verify(!find(fitting, "wholeText"))
    }

    function test_tileValuesShowWholeAsPlainText() {
        var tile = makeTile({}, { publisher: "<b>Bold</b> Press of the Northern Reaches and the Far Isles" })
        var line = find(tile, "tilePublisher")
        // Made only while it shows.
        verify(!find(line, "wholeValue"))
        // From outside the line, so that the pointer enters it.
        mouseMove(testCase.parent, 1, 1)
        mouseMove(line, line.width - 20, line.height / 2)
        mouseMove(line, line.width - 19, line.height / 2)
        tryVerify(function() { var tip = find(line, "wholeValue"); return tip && tip.visible }, 10000)
        var tip = find(line, "wholeValue")
        compare(tip.text, tile.publisher)
        compare(tip.contentItem.textFormat, Text.PlainText)
        mouseMove(testCase.parent, 1, 1)
        tryVerify(function() { return !find(line, "wholeValue") })
    }

    // Every text of the store shows as it stands, in both views and in their
    // tool tips: its markup is neither drawn nor fetched from.
    function test_storeTextsShowAsTheyStand() {
        fetchLog.clear()
        var texts = { title: PlainText.markup + " title", publisher: PlainText.markup + " publisher",
                      ruleSystem: PlainText.markup + " rules" }
        var row = makeRow({ anyFileIsErrored: true }, texts)
        row.files.lastError = PlainText.markup + " error"
        var tile = makeTile({ anyFileIsErrored: true }, texts)
        tile.files.lastError = PlainText.markup + " error"
        sceneTest.waitForFrame(tile)
        var views = [ row, tile ]
        for (var v = 0; v < views.length; ++v) {
            for (var key in texts) {
                var shown = PlainText.textsHolding(views[v], texts[key])
                verify(shown.length > 0, key)
                for (var i = 0; i < shown.length; ++i)
                    verify(PlainText.showsPlain(shown[i], texts[key]), key + ": " + shown[i].implicitWidth)
            }
            // The row shows its error on a rest, the tile on a click.
            if (views[v] === row)
                row.showErrorTip()
            else
                tile.activateAction()
            var tip = find(views[v], "errorTip")
            tryCompare(tip, "visible", true)
            verify(PlainText.showsPlain(tip.contentItem, views[v].files.lastError))
            tip.close()
        }
        // The tile's whole-value tips, shown on a rest on their cut lines.
        var lines = { publisher: find(tile, "tilePublisher"), ruleSystem: find(tile, "tileRuleSystem") }
        for (var name in lines) {
            var line = lines[name]
            mouseMove(testCase.parent, 1, 1)
            mouseMove(line, line.width - 20, line.height / 2)
            mouseMove(line, line.width - 19, line.height / 2)
            tryVerify(function() { var t = find(line, "wholeValue"); return t && t.visible }, 10000)
            verify(PlainText.showsPlain(find(line, "wholeValue").contentItem, texts[name]), name)
        }
        mouseMove(testCase.parent, 1, 1)
        wait(50)
        compare(fetchLog.addresses(), [])
    }

    function test_tileClicks_data() {
        return [
            { tag: "cover, one file downloaded", area: "tileCover",
              flags: { oneFileDownloaded: true, anyFilesDownloaded: true }, call: "openOneFile", details: 0 },
            { tag: "cover, downloaded and in error", area: "tileCover",
              flags: { oneFileDownloaded: true, anyFilesDownloaded: true, anyFileIsErrored: true }, details: 1 },
            { tag: "cover, nothing downloaded", area: "tileCover", flags: {}, details: 1 },
            { tag: "title strip", area: "tileTitleStrip", flags: { oneFileDownloaded: true }, details: 1 },
            { tag: "information area", area: "tileInfo", flags: {}, details: 1 },
            { tag: "cover while some product is selected", area: "tileCover",
              flags: { oneFileDownloaded: true }, noneSelected: false, toggles: 1 },
            { tag: "information while some product is selected", area: "tileInfo", flags: {}, noneSelected: false,
              toggles: 1 },
            { tag: "action: download", area: "tileActionButton", flags: {}, call: "downloadAllFiles" },
            { tag: "action: update", area: "tileActionButton", flags: { anyFileUpdateAvailable: true },
              call: "updateAllFiles" },
            { tag: "action: downloading", area: "tileActionButton", flags: { anyFileIsDownloading: true }, details: 1 },
            { tag: "action: error", area: "tileActionButton", flags: { anyFileIsErrored: true }, tip: true },
            { tag: "action in selection mode", area: "tileActionButton", flags: {}, selectionMode: true, toggles: 1 },
            { tag: "check box", area: "tileCheckBox", flags: {}, toggles: 1 },
            { tag: "just beside the check box", area: "tileCheckBox", at: { x: -3, y: 12 }, flags: {}, toggles: 1 },
            { tag: "cover where the action button hides", area: "tileActionButton",
              flags: { oneFileDownloaded: true, anyFilesDownloaded: true }, call: "openOneFile", details: 0 },
        ]
    }

    function test_tileClicks(data) {
        var tile = makeTile(data.flags, { selectionMode: !!data.selectionMode,
                                          noneSelected: data.noneSelected === undefined ? true : data.noneSelected })
        var details = createTemporaryObject(spyComponent, testCase, { target: tile, signalName: "detailsRequested" })
        var toggles = createTemporaryObject(spyComponent, testCase, { target: tile, signalName: "selectionToggled" })
        var area = find(tile, data.area)
        verify(area)
        if (data.at)
            mouseClick(area, data.at.x, data.at.y)
        else
            mouseClick(area, area.width / 2, Math.min(area.height / 2, 20))
        compare(tile.item.calls.length, data.call ? 1 : 0)
        if (data.call)
            compare(tile.item.calls[0], data.call)
        compare(details.count, data.details || 0)
        compare(toggles.count, data.toggles || 0)
        var tip = find(tile, "errorTip")
        compare(!!tip && tip.visible, !!data.tip)
    }

    // A view that keeps its delegates gives them other products in place:
    // an error tip about the product before closes.
    function test_errorTipGoesWithItsProduct_data() {
        return [ { tag: "row", tile: false }, { tag: "tile", tile: true } ]
    }

    function test_errorTipGoesWithItsProduct(data) {
        var flags = { anyFileIsErrored: true }
        var delegate = data.tile ? makeTile(flags, {}) : makeRow(flags, {})
        var button = find(delegate, data.tile ? "tileActionButton" : "rowActionButton")
        mouseClick(button, button.width / 2, button.height / 2, Qt.LeftButton,
                   data.tile ? Qt.NoModifier : Qt.ControlModifier)
        var tip = find(delegate, "errorTip")
        verify(tip)
        tryVerify(function () { return tip.opened })
        // Closed at once, not at the end of its time.
        delegate.item = createTemporaryObject(itemComponent, testCase)
        verify(!tip.opened)
    }

    // Red and blue products by turns: a search for one colour hides every
    // other row.
    function colouredTitles(count) {
        var titles = []
        for (var i = 0; i < count; ++i)
            titles.push((i % 2 ? "Blue " : "Red ") + (i < 10 ? "0" : "") + i)
        return titles
    }

    // The list's row that holds the item; null for an item in none.
    function rowHolding(list, item) {
        for (var at = item; at; at = at.parent) {
            if (at.parent === list.contentItem)
                return at
        }
        return null
    }

    // The keyboard focus and a held check box belong to the product of their
    // row: when a change of the library model shows another product there,
    // they go with their product or are let go, never passed to the other.
    function test_rowStateStaysWithItsProduct_data() {
        return [
            { tag: "a search hides the product, Space held", change: "search", press: "key", anew: true },
            { tag: "a search hides the product, button held", change: "search", press: "mouse", anew: true },
            { tag: "a sort moves the product, Space held", change: "sort", press: "key" },
            { tag: "a sort moves the product, button held", change: "sort", press: "mouse" },
            { tag: "products come above it, Space held", change: "add", press: "key", follows: true },
        ]
    }

    function test_rowStateStaysWithItsProduct(data) {
        var model = libraryFixture.makeLibrary(colouredTitles(40))
        // The library's order; new products at the top when added.
        model.sortRole = data.change === "add" ? "reverseInitialIndex" : ""
        var list = createTemporaryObject(libraryListComponent, testCase.parent, { model: model })
        tryVerify(function () { return list.itemAtIndex(0) !== null })
        sceneTest.waitForFrame(list)
        var row = list.itemAtIndex(0)
        var product = row.title
        var checkBox = find(row, "rowCheckBox")
        var at = checkBox.mapToItem(list, checkBox.width / 2, checkBox.height / 2)
        if (data.press === "key") {
            // From the list to the first row's check box, as a user tabs.
            list.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            compare(rowHolding(list, list.Window.activeFocusItem), row)
            keyPress(Qt.Key_Space)
        } else {
            mousePress(list, at.x, at.y)
            compare(rowHolding(list, list.Window.activeFocusItem), row)
        }

        if (data.change === "search")
            model.filterString = "blue"
        else if (data.change === "sort")
            model.sortRole = "titleAZ"
        else
            libraryFixture.addProducts(["Green 40", "Green 41", "Green 42"])
        layOut(list)
        verify(list.itemAtIndex(0).title !== product, list.itemAtIndex(0).title)
        // Rows shown anew are built anew: the row that held the product
        // shows no other. The list still follows no current row.
        if (data.anew)
            verify(list.itemAtIndex(0) !== row)
        compare(list.currentIndex, -1)

        if (data.press === "key")
            keyRelease(Qt.Key_Space)
        else
            mouseRelease(list, at.x, at.y)
        var focused = rowHolding(list, list.Window.activeFocusItem)
        var selected = libraryFixture.selectedTitles()
        if (data.follows) {
            verify(focused !== null)
            compare(focused.title, product)
            compare(selected, [product])
        } else {
            verify(!focused || focused.title === product, focused ? focused.title : "")
            verify(selected.length === 0 || String(selected) === product, String(selected))
        }
    }

    function test_selectionLayers() {
        var row = makeRow({}, { selectionMode: true, selected: false })
        verify(find(row, "rowSelectionLayer").visible)
        row.selected = true
        verify(!find(row, "rowSelectionLayer").visible)
        var tile = makeTile({}, { selectionMode: true, selected: false })
        compare(find(tile, "tileSelectionLayer").opacity, 0.3)
        verify(find(tile, "tileSelectionLayer").visible)
    }

    function test_imagesOnlyFromTheWeb_data() {
        return [
            { tag: "https", address: "https://cdn.example/c.jpg", loaded: true },
            { tag: "http, upper case", address: "HTTP://cdn.example/c.jpg", loaded: true },
            { tag: "a local file", address: "file:///etc/passwd", loaded: false },
            { tag: "a resource", address: "qrc:///icons/book.svg", loaded: false },
            { tag: "a relative name", address: "c.jpg", loaded: false },
            { tag: "empty", address: "", loaded: false },
        ]
    }

    function test_imagesOnlyFromTheWeb(data) {
        compare(Actions.webImage(data.address), data.loaded ? "image://title/" + data.address : "")
        if (data.loaded)
            return
        // Nothing else is even asked for.
        var tile = makeTile({}, { coverURL: data.address, thumbURL: data.address })
        compare(String(find(tile, "tileCover").source), "")
        compare(String(find(tile, "tileThumbnail").source), "")
        var row = makeRow({}, { thumbURL: data.address })
        compare(String(find(row, "rowThumbnail").source), "")
    }

    function test_gridFillsItsWidth_data() {
        return [
            { tag: "narrower than a tile", width: 100, columns: 1 },
            { tag: "just under a tile", width: 229, columns: 1 },
            { tag: "one tile", width: 230, columns: 1 },
            { tag: "two tiles", width: 460, columns: 2 },
            { tag: "three and a bit", width: 700, columns: 3 },
            { tag: "no width yet", width: 0, columns: 1 },
        ]
    }

    function test_gridFillsItsWidth(data) {
        var view = createTemporaryObject(tileViewComponent, testCase.parent, { width: data.width })
        compare(view.columns, data.columns)
        verify(isFinite(view.cellWidth) && view.cellWidth > 0)
        if (data.width > 0)
            fuzzyCompare(view.cellWidth * data.columns, data.width, 0.001)
        fuzzyCompare(view.cellHeight, view.cellWidth * 310 / 230, 0.001)
    }

    // Tiles that scroll out are kept for rows to come: while kept, or out of
    // view, they hold no image (their downloads stop), and a row that shows
    // again asks for its images anew, so that a cover that failed is tried
    // again. A scroll that skims past the rows asks for nothing until the
    // view stands.
    function test_tileShownAgainAsksForItsCoverAgain() {
        var covers = createTemporaryObject(coversModelComponent, testCase)
        // Covers the stand-in provider does not have: each shows the book, as
        // when the store cannot be reached.
        var address = function (kind, row) { return "https://unreachable.test/" + kind + "/" + row + ".png" }
        for (var i = 0; i < 90; ++i)
            covers.append({ title: "Product " + i, publisher: "P", ruleSystem: "R", selectedForSync: false,
                            thumbURL: address("t", i), coverURL: address("c", i) })
        var view = createTemporaryObject(tileViewComponent, testCase.parent, { model: covers })
        var tiles = function () {
            var found = []
            for (var k = 0; k < view.contentItem.children.length; ++k) {
                var child = view.contentItem.children[k]
                if (find(child, "tileCover"))
                    found.push(child)
            }
            return found
        }
        var inUse = function (tile) { return view.itemAt(tile.x + 1, tile.y + 1) === tile }
        var inView = function (tile) {
            return inUse(tile) && tile.y + tile.height > view.contentY && tile.y < view.contentY + view.height
        }
        tryVerify(function () {
            var shown = tiles().filter(inView)
            return shown.length > 0 && shown.every(function (tile) {
                return find(tile, "tileCover").status === Image.Ready
            })
        }, 10000)

        // A scroll to the end, as a drag of the scroll bar moves it: it skims
        // past every row between, and the tiles it lays out ask for nothing
        // while it moves.
        view.contentY = view.contentHeight - view.height
        // No tile is kept alive as the current one: it would keep its image.
        verify(!view.currentItem)
        var shown = tiles().filter(inView)
        verify(shown.length > 0)
        shown.forEach(function (tile) {
            compare(String(find(tile, "tileCover").source), "")
            compare(String(find(tile, "tileThumbnail").source), "")
        })
        // The first frame that shows the view standing: the tiles in view ask.
        tryVerify(function () { return !view.skimming && view.lastFrameY === view.contentY }, 5000)
        var asked = 0
        tiles().forEach(function (tile) {
            var cover = find(tile, "tileCover")
            var thumbnail = find(tile, "tileThumbnail")
            if (inView(tile)) {
                ++asked
                var row = view.indexAt(tile.x + 1, tile.y + 1)
                compare(String(cover.source), "image://title/" + address("c", row))
                compare(String(thumbnail.source), "image://title/" + address("t", row))
            } else {
                // Kept for later, or laid out beyond the view's edge.
                compare(String(cover.source), "")
                compare(String(thumbnail.source), "")
            }
        })
        compare(asked, shown.length)

        // Back at the top: the first row's tile asks for its cover again.
        view.contentY = 0
        var first = view.itemAt(1, 1)
        verify(first)
        var cover = find(first, "tileCover")
        compare(cover.status, Image.Null)
        tryVerify(function () { return !view.skimming && view.lastFrameY === view.contentY }, 5000)
        compare(String(cover.source), "image://title/" + address("c", 0))
        tryCompare(cover, "status", Image.Ready, 10000)
    }

    function test_tabPanelStartsFromTheModel() {
        libraryModel.sortRole = "titleZA"
        libraryModel.filterString = "dragon"
        var panel = createTemporaryObject(viewsPanelComponent, testCase.parent)
        var sortBox = find(panel, "sortBox")
        compare(sortBox.currentIndex, 3)
        compare(find(panel, "searchField").text, "dragon")
        // Nothing was written by the creation.
        compare(keyText(libraryModel.sortRole), "titleZA")
        sortBox.activated(4)
        compare(keyText(libraryModel.sortRole), "publisherAZ")
        var search = find(panel, "searchField")
        search.forceActiveFocus()
        search.selectAll()
        keyClick(Qt.Key_A)
        compare(libraryModel.filterString, "a")
        libraryModel.sortRole = ""
        libraryModel.filterString = ""
    }

    function test_selectionPanel() {
        app.isInSelectionMode = true
        var panel = createTemporaryObject(viewsPanelComponent, testCase.parent)
        verify(find(panel, "selectionPanel").visible)
        verify(!find(panel, "tabPanel").visible)
        libraryModel.calls = []
        libraryModel.isAllFilteredSelected = false
        var toggle = find(panel, "selectToggleButton")
        mouseClick(toggle)
        compare(libraryModel.calls, ["selectFiltered()"])
        libraryModel.isAllFilteredSelected = true
        mouseClick(toggle)
        compare(libraryModel.calls, ["selectFiltered()", "unselectFiltered()"])
        app.calls = []
        mouseClick(find(panel, "downloadSelectedButton"))
        compare(app.calls, ["downloadSelected()"])
        mouseClick(find(panel, "cancelSelectionButton"))
        compare(libraryModel.calls[2], "unselectFiltered()")
        verify(!app.isInSelectionMode)
        libraryModel.isAllFilteredSelected = false
    }

    function test_updateFilterLeavesSelectionModeWhenEmpty_data() {
        return [
            { tag: "empty view, no update left", filter: LibraryFilter.UPDATE_AVAILABLE, rows: 0, leaves: true },
            { tag: "rows still in view", filter: LibraryFilter.UPDATE_AVAILABLE, rows: 2, leaves: false },
            { tag: "another filter", filter: LibraryFilter.ALL, rows: 0, leaves: false },
        ]
    }

    function test_updateFilterLeavesSelectionModeWhenEmpty(data) {
        var panel = createTemporaryObject(viewsPanelComponent, testCase.parent)
        libraryModel.filter = data.filter
        libraryModel.rowCount = data.rows
        libraryModel.calls = []
        app.isInSelectionMode = true
        app.downloadManager.downloadsRemain = app.downloadManager.downloadsRemain + 1
        compare(app.isInSelectionMode, !data.leaves)
        compare(libraryModel.calls.length, data.leaves ? 1 : 0)
        app.isInSelectionMode = false
        libraryModel.filter = LibraryFilter.ALL
        libraryModel.rowCount = 3
    }

    // Rows that come and go above the first one shown (a search, a refresh)
    // leave the list at its top: it follows no current row of its own.
    // The view takes in the model's changes now, as it would when it polishes
    // before its next frame. A frame alone is no sign of that: one already on
    // its way may end before the view polished (on a loaded machine it did),
    // and a change that moves nothing in view brings no frame at all.
    function layOut(view) {
        view.forceLayout()
    }

    function test_listStaysAtItsTopWhenRowsComeAndGo() {
        var rows = createTemporaryObject(coversModelComponent, testCase)
        var add = function (count) {
            for (var i = 0; i < count; ++i)
                rows.insert(0, { title: "Product " + rows.count, publisher: "P", ruleSystem: "R",
                                 selectedForSync: false, thumbURL: "" })
        }
        add(10)
        // The model comes after the view, as when the view is shown.
        var list = createTemporaryObject(listViewComponent, testCase.parent)
        list.model = rows
        sceneTest.waitForFrame(list)
        compare(list.currentIndex, -1)
        compare(list.contentY, list.originY)
        add(30)
        layOut(list)
        compare(list.contentY, list.originY)
        verify(list.itemAtIndex(0) !== null)
        compare(list.itemAtIndex(0).title, "Product 39")
        rows.remove(0, 35)
        layOut(list)
        compare(list.contentY, list.originY)
        compare(list.itemAtIndex(0).title, "Product 4")
    }

    // A search that lays the rows out anew shows them from the top, in
    // either view; rows that only come and go leave the view where it is.
    function test_rowsLaidOutAnewShowTheTop_data() {
        return [ { tag: "rows", component: listViewComponent },
                 { tag: "tiles", component: tileViewComponent } ]
    }
    function test_rowsLaidOutAnewShowTheTop(data) {
        var rows = createTemporaryObject(laidOutModelComponent, testCase)
        for (var i = 0; i < 200; ++i)
            rows.append({ title: "Product " + i, publisher: "P", ruleSystem: "R", selectedForSync: false,
                          thumbURL: "", coverURL: "" })
        var view = createTemporaryObject(data.component, testCase.parent, { model: rows })
        sceneTest.waitForFrame(view)
        view.positionViewAtIndex(150, ListView.Beginning)
        sceneTest.waitForFrame(view)
        var scrolled = view.contentY
        verify(scrolled > view.originY)
        rows.remove(199)
        layOut(view)
        compare(view.contentY, scrolled)
        rows.rowsLaidOutAnew()
        layOut(view)
        compare(view.contentY, view.originY)
    }

    // The view not shown would rebuild its delegates on every keystroke and
    // sort change as well.
    function test_onlyTheShownViewFollowsTheLibrary() {
        var panel = createTemporaryObject(viewsPanelComponent, testCase.parent)
        var list = find(panel, "libraryListView")
        var tiles = find(panel, "libraryTileView")
        verify(list.visible)
        verify(list.model === libraryModel)
        verify(tiles.model === null)
        find(panel, "tabPanel").tileViewActive = true
        tryVerify(function() { return tiles.visible })
        verify(tiles.model === libraryModel)
        verify(list.model === null)
        // No current row, which the view would follow.
        compare(tiles.currentIndex, -1)
        tryVerify(function() { return tiles.count === 3 })
        find(panel, "tabPanel").tileViewActive = false
        tryVerify(function() { return list.visible && list.count === 3 })
        verify(tiles.model === null)
        compare(list.currentIndex, -1)
    }

    function test_viewsWriteTheSelectionAndAskForDetails() {
        var panel = createTemporaryObject(viewsPanelComponent, testCase.parent)
        var details = createTemporaryObject(spyComponent, testCase, { target: panel, signalName: "detailsRequested" })
        var list = find(panel, "libraryListView")
        verify(list.visible)
        tryVerify(function() { return list.count === 3 })
        tryVerify(function() { return list.itemAtIndex(1) !== null })
        var firstRow = list.itemAtIndex(1)
        mouseClick(find(firstRow, "rowCheckBox"))
        compare(libraryModel.data(libraryModel.index(1, 0), 263), true)
        verify(firstRow.selected)
        var title = find(firstRow, "rowTitle")
        mouseClick(title, 5, title.height / 2)
        compare(details.count, 1)
        compare(details.signalArguments[0][0], 1)
        mouseClick(find(firstRow, "rowCheckBox"))
        verify(!firstRow.selected)
    }
}
