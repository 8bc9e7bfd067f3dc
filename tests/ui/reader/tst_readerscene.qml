import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import L10n 1.0
import "qrc:/theme"

// The reader window over the program's own provider, page list model, search
// engine and contents model, with books of 12 generated pages. "app" is the
// stand-in whose bookChanged does what the program's does.
TestCase {
    id: testCase
    name: "ReaderScene"
    when: windowShown
    width: 400
    height: 300

    property var reader: null

    SignalSpy {
        id: closedSpy
        signalName: "allBooksAreClosed"
    }

    function named(name) {
        var found = findChild(reader.contentItem, name)
        verify(found, name)
        return found
    }

    function grid() {
        return named("pdfGridView")
    }

    function flick() {
        return named("pdfFlickable")
    }

    function open(path) {
        app.bookChanged(path)
        tryCompare(reader, "visible", true)
        compare(reader.currentBookPath, path)
    }

    // The delegate of a page, when it exists.
    function delegateOf(page) {
        var children = grid().contentItem.children
        for (var i = 0; i < children.length; ++i) {
            if (children[i].pageIndex === page)
                return children[i]
        }
        return null
    }

    function pageImage(page) {
        var item = delegateOf(page)
        if (!item || item.modelPageLink === "")
            return null
        var loader = item.children[0].children[0]
        return loader.item && loader.item.status === Image.Ready ? loader.item : null
    }

    function waitForPage(page) {
        tryVerify(function() { return pageImage(page) !== null }, 10000, "page " + page + " shows")
        return pageImage(page)
    }

    function boxesOf(item, colour) {
        var found = []
        if (!item)
            return found
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i]
            if (child.objectName === "pdfHighlight" && (colour === undefined || Qt.colorEqual(child.color, colour)))
                found.push(child)
            found = found.concat(boxesOf(child, colour))
        }
        return found
    }

    function activate() {
        reader.requestActivate()
        tryCompare(reader, "active", true)
    }

    function closeAllBooks() {
        while (pdfium.getOpenedBooksCount() > 0) {
            if (!pdfium.closeActiveBook())
                break
        }
    }

    function init() {
        verify(readerFixture.ready)
        closeAllBooks()
        app.calls = []
        app.externalPdfFile = ""
        makeReader(900, 700)
    }

    // A reader window of the size given, with the texts of the language in
    // use when it is made.
    function makeReader(width, height) {
        var component = Qt.createComponent("qrc:/screens/PdfViewerWindow.qml")
        compare(component.status, Component.Ready, component.errorString())
        // No parent window: the reader keeps the size it is given.
        reader = createTemporaryObject(component, null, { "width": width, "height": height })
        verify(reader)
        app.viewer = reader
        closedSpy.target = reader
        closedSpy.clear()
    }

    function cleanup() {
        if (reader && reader.visible)
            reader.close()
        closeAllBooks()
        app.viewer = null
        languageFixture.useLanguage("")
    }

    function test_opensTheBookAtItsFirstPage() {
        open(readerFixture.book)
        compare(reader.title, readerFixture.book)
        compare(named("pageTotal").text, "12")
        compare(named("pageNumberField").text, "1")
        compare(reader.currentPageIndex, 0)
        verify(reader.haveContentsTable)
        verify(named("contentsButton").visible)
        compare(grid().count, 12)
        // At the scale of 1 a cell is as wide as the page view; the image is
        // rendered as wide as the cell in device pixels.
        compare(grid().cellWidth, Math.floor(named("pageView").width))
        var image = waitForPage(0)
        verify(image.implicitWidth >= grid().cellWidth * Screen.devicePixelRatio * 0.8)
        compare(named("bookBox").displayText, "Campaign Guide.pdf")
    }

    function test_pageSteps() {
        open(readerFixture.book)
        reader.goToPage(5)
        reader.nextPage()
        compare(reader.currentPageIndex, 6)
        compare(named("pageNumberField").text, "7")
        reader.previousPage()
        compare(reader.currentPageIndex, 5)

        reader.setColumns(2)
        compare(reader.columnsCount, 2)
        compare(named("columnsBox").displayText, L10n.twoPages)
        compare(grid().width, grid().cellWidth * 2)
        reader.goToPage(5)
        reader.nextPage()
        compare(reader.currentPageIndex, 7)
        reader.previousPage()
        compare(reader.currentPageIndex, 6)

        // The buttons do the same; the last page has no next one.
        reader.setColumns(1)
        reader.goToPage(11)
        mouseClick(named("nextPageButton"))
        compare(reader.currentPageIndex, 11)
        mouseClick(named("previousPageButton"))
        compare(reader.currentPageIndex, 10)
        reader.goToPage(0)
        reader.previousPage()
        compare(reader.currentPageIndex, 0)
    }

    function test_pageField_data() {
        return [
            { tag: "in range", text: "4", page: 3, field: "4" },
            { tag: "zero", text: "0", page: 2, field: "3" },
            { tag: "past the end", text: "13", page: 2, field: "3" },
            { tag: "not a number", text: "x4", page: 2, field: "x4" },
        ]
    }

    function test_pageField(data) {
        open(readerFixture.book)
        activate()
        reader.goToPage(2)
        var contentY = flick().contentY
        var field = named("pageNumberField")
        field.forceActiveFocus()
        field.text = data.text
        keyClick(Qt.Key_Return)
        compare(reader.currentPageIndex, data.page)
        compare(field.text, data.field)
        verify(!field.activeFocus)
        if (data.page === 2)
            compare(flick().contentY, contentY)
        else
            compare(flick().contentY, Math.min(3 * grid().cellHeight, flick().contentHeight - flick().height))
        // A click in the pages puts back the number of an edit not confirmed.
        field.text = "9"
        mouseClick(named("pageMouseArea"), 5, 5)
        compare(field.text, String(reader.currentPageIndex + 1))
    }

    function test_zoomStepsAndLimits() {
        open(readerFixture.book)
        var zoomBox = named("zoomBox")
        var zoomOut = named("zoomOutButton")
        var zoomIn = named("zoomInButton")
        reader.zoomBoxChosen(0)
        compare(reader.scale, 0.25)
        compare(zoomBox.displayText, "25 %")
        verify(zoomOut.enabled)
        mouseClick(zoomOut)
        compare(reader.scale, 0.2)
        compare(zoomBox.displayText, "20 %")
        verify(!zoomOut.enabled)
        reader.zoomOut()
        compare(reader.scale, 0.2)

        reader.zoomBoxChosen(3)
        compare(reader.scale, 1.0)
        mouseClick(zoomIn)
        compare(reader.scale, 1.1)
        reader.zoomIn()
        compare(reader.scale, 1.2)
        compare(zoomBox.displayText, "120 %")
        compare(grid().cellWidth, Math.floor(named("pageView").width * 1.2))

        // Zooming in stops at the cap.
        for (var i = 0; i < 60; ++i)
            reader.zoomIn()
        verify(reader.scale <= reader.maxScaleLimit)
        compare(reader.scale, reader.maxScale())
        verify(!zoomIn.enabled)
        verify(grid().cellWidth * Screen.devicePixelRatio <= reader.maxRenderWidth)
        reader.zoomBoxChosen(0)
    }

    function test_zoomKeepsTheHorizontalPositionAndRendersSharp() {
        open(readerFixture.book)
        reader.zoomBoxChosen(5) // 200 %
        var pageWidth = named("pageView").width
        var overflow = grid().width - pageWidth
        verify(overflow > 0)
        verify(named("horizontalScrollBar").visible)
        reader.horizontalOffset = overflow / 4
        reader.zoomIn()
        compare(reader.scale, 2.1)
        var newOverflow = grid().width - pageWidth
        fuzzyCompare(reader.horizontalOffset, overflow / 4 * 2.1 / 2.0, 0.001)
        verify(reader.horizontalOffset <= newOverflow / 2)
        reader.zoomOut()
        fuzzyCompare(reader.horizontalOffset, overflow / 4, 0.001)

        // The visible page is rendered again for the wider cell.
        var wanted = grid().cellWidth * Screen.devicePixelRatio * 0.8
        tryVerify(function() {
            var image = pageImage(reader.currentPageIndex)
            return image !== null && image.implicitWidth >= wanted
        }, 10000, "sharp after zooming in")
    }

    function test_pagesShownAreRenderedSharpAfterAZoom_data() {
        return [
            { tag: "one page a row, to 200 %", columns: 0, zoom: 5 },
            { tag: "one page a row, to 150 %", columns: 0, zoom: 4 },
            { tag: "two pages a row, to 200 %", columns: 1, zoom: 5 },
        ]
    }

    // The pages in view show first; after the zoom each of them is rendered
    // for the wider cell and shown again, though its link stays the same.
    function test_pagesShownAreRenderedSharpAfterAZoom(data) {
        open(readerFixture.book)
        activate()
        choose(named("columnsBox"), data.columns)
        waitForThePagesInView()
        var shown = Object.keys(areasInView())
        choose(named("zoomBox"), data.zoom)
        var wanted = grid().cellWidth * Screen.devicePixelRatio * 0.8
        shown = shown.concat(Object.keys(areasInView()))
        for (var i = 0; i < shown.length; ++i) {
            var page = Number(shown[i])
            if (areasInView()[page] === undefined)
                continue
            tryVerify(function() {
                var image = pageImage(page)
                return image !== null && image.implicitWidth >= wanted
            }, 10000, "page " + (page + 1) + " sharp after the zoom")
        }
    }

    function test_fitModes() {
        open(readerFixture.book)
        reader.zoomBoxChosen(6)
        compare(reader.currntFitType, "fitPageToWidth")
        compare(named("zoomBox").displayText, L10n.fitToWidth)
        compare(grid().cellWidth, Math.floor(named("pageView").width))
        reader.zoomBoxChosen(7)
        compare(reader.currntFitType, "fitToFullPage")
        compare(grid().cellHeight, Math.floor(grid().height))
        verify(grid().cellWidth < named("pageView").width)
        verify(!named("verticalScrollBar").visible)
        // Zooming leaves the fit mode from the scale the fit gave.
        var fitScale = grid().cellWidth / named("pageView").width
        reader.zoomIn()
        compare(reader.currntFitType, "noFit")
        compare(reader.scale, reader.roundScale(fitScale + 0.1))
    }

    function test_wheelTurnsPagesInFitFullPageMode() {
        open(readerFixture.book)
        reader.zoomBoxChosen(7)
        var area = named("pageMouseArea")
        var x = area.width / 2
        var y = area.height / 2
        compare(reader.currentPageIndex, 0)
        mouseWheel(area, x, y, 0, -40)
        mouseWheel(area, x, y, 0, -40)
        compare(reader.currentPageIndex, 0)
        mouseWheel(area, x, y, 0, -40)
        compare(reader.currentPageIndex, 1)
        compare(flick().contentY, grid().cellHeight)
        // A reversal starts the sum anew.
        mouseWheel(area, x, y, 0, -40)
        mouseWheel(area, x, y, 0, -40)
        mouseWheel(area, x, y, 0, 40)
        compare(reader.currentPageIndex, 1)
        mouseWheel(area, x, y, 0, 40)
        compare(reader.currentPageIndex, 1)
        mouseWheel(area, x, y, 0, 40)
        compare(reader.currentPageIndex, 0)
    }

    function test_hitKeys() {
        open(readerFixture.book)
        activate()
        // Closed panel: the arrow keys turn pages.
        keyClick(Qt.Key_Right)
        compare(reader.currentPageIndex, 1)
        keyClick(Qt.Key_Left)
        compare(reader.currentPageIndex, 0)

        keyClick(Qt.Key_F, Qt.ControlModifier)
        verify(reader.searchPanelVisible)
        var field = named("pdfSearchText")
        verify(field.activeFocus)
        // With no text, neither hit key moves.
        keySequence(StandardKey.FindNext)
        keySequence(StandardKey.FindPrevious)
        compare(reader.currentPageIndex, 0)
        verify(!named("nextHitButton").enabled)
        verify(!named("previousHitButton").enabled)

        keyClick(Qt.Key_N)
        keyClick(Qt.Key_E)
        keyClick(Qt.Key_E)
        keyClick(Qt.Key_D)
        keyClick(Qt.Key_L)
        keyClick(Qt.Key_E)
        compare(field.text, "needle")
        keyClick(Qt.Key_Return)
        tryCompare(named("pdfSearchCount"), "text", "3 results found")
        compare(reader.currentPageIndex, 3)
        tryVerify(function() { return boxesOf(delegateOf(3), "green").length === 1 }, 10000, "current hit")
        compare(boxesOf(delegateOf(3), "blue").length, 1)

        keySequence(StandardKey.FindNext)
        compare(reader.currentPageIndex, 3)
        compare(boxesOf(delegateOf(3), "green").length, 1)
        keySequence(StandardKey.FindNext)
        compare(reader.currentPageIndex, 7)
        keySequence(StandardKey.FindPrevious)
        compare(reader.currentPageIndex, 3)
        // With the panel open the page keys step through hits.
        named("pageMouseArea").forceActiveFocus()
        keyClick(Qt.Key_Right)
        compare(reader.currentPageIndex, 7)

        // Closing the panel removes every box and the count.
        reader.closeSearchPanel()
        compare(named("pdfSearchCount").text, "")
        compare(boxesOf(delegateOf(reader.currentPageIndex)).length, 0)
        compare(pdfium.getHighlightRectangles("7_1").length, 0)
    }

    function test_firstAndLastPageKeys() {
        open(readerFixture.book)
        activate()
        reader.goToPage(6)
        keyClick(Qt.Key_End, Qt.ControlModifier)
        compare(reader.currentPageIndex, 11)
        compare(named("pageNumberField").text, "12")
        compare(flick().contentY, flick().contentHeight - flick().height)
        keyClick(Qt.Key_H, Qt.ControlModifier)
        compare(reader.currentPageIndex, 0)
        compare(flick().contentY, 0)
        compare(named("pageNumberField").text, "1")
        reader.goToPage(4)
        keyClick(Qt.Key_D, Qt.ControlModifier)
        compare(reader.currentPageIndex, 0)
        // The grid itself laid out again: page 0 is still there.
        waitForPage(0)
    }

    function test_bookSwitchingAndClosing() {
        open(readerFixture.book)
        reader.goToPage(4)
        open(readerFixture.otherBook)
        var books = named("bookBox")
        compare(books.count, 3)
        compare(books.displayText, "Bestiary.pdf")
        compare(reader.haveContentsTable, false)
        verify(!named("contentsButton").visible)

        // Back to the first book, at its page.
        reader.chooseBook(1)
        compare(pdfium.getActiveBookPath(), readerFixture.book)
        compare(reader.currentBookPath, readerFixture.book)
        compare(reader.currentPageIndex, 4)
        compare(books.displayText, "Campaign Guide.pdf")

        // Two books of the same name: both are listed apart, chosen and closed.
        open(readerFixture.sameNameBook)
        compare(books.count, 4)
        compare(books.displayText, "Campaign Guide.pdf (second)")
        var firstIndex = reader.bookEntryIndex(readerFixture.book)
        compare(books.textAt(firstIndex), "Campaign Guide.pdf (first)")
        reader.chooseBook(firstIndex)
        compare(pdfium.getActiveBookPath(), readerFixture.book)
        reader.chooseBook(reader.bookEntryIndex(readerFixture.sameNameBook))
        compare(pdfium.getActiveBookPath(), readerFixture.sameNameBook)
        mouseClick(named("closeBookButton"))
        compare(books.count, 3)
        verify(pdfium.getActiveBookPath() !== readerFixture.sameNameBook)
        compare(reader.currentBookPath, pdfium.getActiveBookPath())
        compare(books.displayText, reader.fileNameOf(pdfium.getActiveBookPath()))
        verify(reader.visible)

        reader.closeActiveBook()
        compare(books.count, 2)
        verify(reader.visible)
        compare(closedSpy.count, 0)
        reader.closeActiveBook()
        compare(books.count, 1)
        verify(!reader.visible)
        compare(closedSpy.count, 1)
    }

    function test_openAnotherFileCancelled() {
        open(readerFixture.book)
        open(readerFixture.otherBook)
        var books = named("bookBox")
        app.calls = []
        reader.chooseBook(books.count - 1)
        tryVerify(function() { return app.calls.indexOf("openExternalPdfDocument()") >= 0 })
        compare(books.currentIndex, reader.bookEntryIndex(readerFixture.otherBook))
        compare(pdfium.getActiveBookPath(), readerFixture.otherBook)

        // A chosen file opens and is selected.
        app.externalPdfFile = readerFixture.sameNameBook
        reader.chooseBook(books.count - 1)
        tryCompare(reader, "currentBookPath", readerFixture.sameNameBook)
        compare(books.currentIndex, reader.bookEntryIndex(readerFixture.sameNameBook))
    }

    function test_showingAgainRendersUncachedPages() {
        open(readerFixture.book)
        waitForPage(0)
        reader.close()
        verify(!reader.visible)
        // While closed nothing renders: the page cache is emptied and a page
        // never shown is asked for.
        pdfium.clearPagesCache()
        reader.goToPage(8)
        wait(200)
        compare(pageImage(8), null)
        reader.showNormal()
        waitForPage(8)
    }

    function test_failedOpenClearsAndSaysWhy_data() {
        return [
            { tag: "damaged", file: readerFixture.damaged, text: L10n.pdfDamaged },
            { tag: "password", file: readerFixture.locked, text: L10n.pdfPasswordProtected },
            { tag: "missing", file: readerFixture.damaged + ".gone", text: L10n.pdfCannotBeOpened },
        ]
    }

    function test_failedOpenClearsAndSaysWhy(data) {
        open(readerFixture.book)
        // Laid out and shown before the search moves the view to a result.
        waitForPage(0)
        reader.openSearchPanel()
        named("pdfSearchText").text = "needle"
        reader.goToNextResult()
        tryVerify(function() { return boxesOf(delegateOf(3)).length > 0 }, 10000, "highlights")

        open(data.file)
        compare(grid().count, 0)
        compare(pdfDocumentModel.pageCount(), 0)
        compare(named("pageTotal").text, "0")
        compare(reader.haveContentsTable, false)
        compare(pdfContentsModel.rowCount(), 0)
        verify(!reader.searchPanelVisible)
        compare(pdfium.getHighlightRectangles("3_1").length, 0)
        var failure = named("loadFailure")
        verify(failure.visible)
        compare(failure.text, data.text)
        compare(failure.textFormat, Text.PlainText)

        // A good book afterwards clears the message.
        open(readerFixture.otherBook)
        verify(!failure.visible)
        compare(grid().count, 12)
    }

    function test_outlineTitlesArePlainText() {
        var before = readerFixture.storeRequests()
        open(readerFixture.remoteImageTitle)
        verify(reader.haveContentsTable)
        mouseClick(named("contentsButton"))
        var tree = named("contentsTree")
        verify(tree.visible)
        var title = "<img src=\"" + readerFixture.remoteImageAddress + "\"> Pictures"
        tryVerify(function() {
            var texts = []
            collectTexts(tree, texts)
            return texts.indexOf(title) >= 0 && texts.indexOf("<b>Bold</b> &amp; plain") >= 0
        }, 5000, "titles shown as they are")
        // Give an image load time to reach the simulator: none may.
        wait(300)
        compare(readerFixture.storeRequests(), before)
    }

    function collectTexts(item, texts) {
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i]
            if (child.text !== undefined && child.textFormat !== undefined && child.visible) {
                compare(child.textFormat, Text.PlainText, "plain: " + child.text)
                texts.push(child.text)
            }
            collectTexts(child, texts)
        }
    }

    function test_contentsLeadToPages() {
        open(readerFixture.book)
        mouseClick(named("contentsButton"))
        var tree = named("contentsTree")
        verify(tree.visible)
        tree.clicked(pdfContentsModel.index(1, 0))
        compare(reader.currentPageIndex, 9)
        var chapter1 = pdfContentsModel.index(0, 0)
        tree.clicked(chapter1)
        compare(reader.currentPageIndex, 0)
        verify(tree.isExpanded(chapter1))
        tree.clicked(pdfContentsModel.index(1, 0, chapter1))
        compare(reader.currentPageIndex, 5)
        mouseClick(named("contentsButton"))
        verify(!tree.visible)
    }

    function rowsUnder(item, rows) {
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i]
            if (child.objectName === "contentsRow" && child.visible)
                rows.push(child)
            rowsUnder(child, rows)
        }
    }

    function titleOf(row) {
        return findChild(row, "contentsRowTitle").text
    }

    // The rows the contents tree shows, top to bottom, once it has laid them
    // out: each below the one before.
    function contentsRows(tree) {
        var rows = []
        tryVerify(function() {
            rows = []
            rowsUnder(tree, rows)
            rows.sort(function(a, b) { return a.mapToItem(tree, 0, 0).y - b.mapToItem(tree, 0, 0).y })
            for (var i = 1; i < rows.length; ++i) {
                if (rows[i].mapToItem(tree, 0, 0).y < rows[i - 1].mapToItem(tree, 0, 0).y + rows[i - 1].height)
                    return false
            }
            return rows.length > 0
        }, 5000, "contents rows laid out")
        return rows
    }

    function contentsRow(tree, title) {
        var rows = contentsRows(tree)
        for (var i = 0; i < rows.length; ++i) {
            if (titleOf(rows[i]) === title)
                return rows[i]
        }
        fail("no contents row " + title)
    }

    function currentTitle(tree) {
        return tree.currentIndex ? pdfContentsModel.data(tree.currentIndex) : ""
    }

    // The current row is the one highlighted, and it lies wholly in view.
    function verifyCurrentRowShows(tree, title) {
        compare(currentTitle(tree), title)
        var rows = contentsRows(tree)
        var highlighted = []
        for (var i = 0; i < rows.length; ++i) {
            if (Qt.colorEqual(rows[i].color, Theme.contentsCurrentRow))
                highlighted.push(titleOf(rows[i]))
        }
        compare(highlighted, [title])
        var row = contentsRow(tree, title)
        var top = row.mapToItem(tree, 0, 0).y
        verify(top >= 0 && top + row.height <= tree.height, title + " in view at " + top)
    }

    function openContents(path) {
        open(path)
        activate()
        mouseClick(named("contentsButton"))
        var tree = named("contentsTree")
        verify(tree.visible)
        return tree
    }

    // Once a click on a row gave it the keys, the tree moves its current row,
    // opens and closes entries and shows an entry's page; the document turns
    // no page while it has them, and turns pages again once the pages have
    // them back.
    function test_contentsTreeTakesTheKeys() {
        var tree = openContents(readerFixture.book)
        var chapter1 = pdfContentsModel.index(0, 0)
        mouseClick(contentsRow(tree, "Chapter 2"))
        compare(reader.currentPageIndex, 9)
        verify(tree.activeFocus)
        verifyCurrentRowShows(tree, "Chapter 2")

        var steps = [
            { key: Qt.Key_Up, current: "Chapter 1", page: 9, expanded: false },
            { key: Qt.Key_Right, current: "Chapter 1", page: 9, expanded: true },
            { key: Qt.Key_Right, current: "Chapter 1", page: 9, expanded: true },
            { key: Qt.Key_Down, current: "Section 1.1", page: 9, expanded: true },
            { key: Qt.Key_Down, current: "Section 1.2", page: 9, expanded: true },
            { key: Qt.Key_Down, current: "Chapter 2", page: 9, expanded: true },
            { key: Qt.Key_Down, current: "Chapter 2", page: 9, expanded: true },
            { key: Qt.Key_Up, current: "Section 1.2", page: 9, expanded: true },
            { key: Qt.Key_Return, current: "Section 1.2", page: 5, expanded: true },
            { key: Qt.Key_Right, current: "Section 1.2", page: 5, expanded: true },
            // Left on an entry that is not expanded goes to its parent.
            { key: Qt.Key_Left, current: "Chapter 1", page: 5, expanded: true },
            { key: Qt.Key_Left, current: "Chapter 1", page: 5, expanded: false },
            { key: Qt.Key_Left, current: "Chapter 1", page: 5, expanded: false },
            { key: Qt.Key_End, current: "Chapter 2", page: 5, expanded: false },
            { key: Qt.Key_Enter, modifiers: Qt.KeypadModifier, current: "Chapter 2", page: 9, expanded: false },
            { key: Qt.Key_Home, current: "Chapter 1", page: 9, expanded: false },
            { key: Qt.Key_PageDown, current: "Chapter 2", page: 9, expanded: false },
            { key: Qt.Key_PageUp, current: "Chapter 1", page: 9, expanded: false },
            { key: Qt.Key_Return, current: "Chapter 1", page: 0, expanded: false },
        ]
        for (var i = 0; i < steps.length; ++i) {
            var step = steps[i]
            keyClick(step.key, step.modifiers === undefined ? Qt.NoModifier : step.modifiers)
            var what = "step " + i + " (" + step.current + ")"
            compare(reader.currentPageIndex, step.page, what)
            compare(tree.isExpanded(chapter1), step.expanded, what)
            verify(tree.activeFocus, what)
            verifyCurrentRowShows(tree, step.current)
        }

        // A click on the pages gives the keys back to the document.
        mouseClick(named("pageMouseArea"), 10, 10)
        verify(!tree.activeFocus)
        keyClick(Qt.Key_Right)
        compare(reader.currentPageIndex, 1)
        keyClick(Qt.Key_Left)
        compare(reader.currentPageIndex, 0)
        compare(currentTitle(tree), "Chapter 1")

        // So does hiding the tree while it has them.
        mouseClick(contentsRow(tree, "Chapter 2"))
        compare(reader.currentPageIndex, 9)
        verify(tree.activeFocus)
        reader.showContentsTable(false)
        verify(!tree.visible)
        keyClick(Qt.Key_Right)
        compare(reader.currentPageIndex, 10)
    }

    // The rows of the book before go as the book is opened again; until they
    // are gone, an entry expanded at once opens only in the new rows.
    function test_contentsExpandedRightAfterAReopen() {
        var tree = openContents(readerFixture.book)
        contentsRows(tree)
        app.bookChanged(readerFixture.book)
        reader.showContentsTable(true)
        tree.expand(pdfContentsModel.index(0, 0))
        tree.forceActiveFocus()
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        var titles = contentsRows(tree).map(titleOf)
        compare(titles, ["Chapter 1", "Section 1.1", "Section 1.2", "Chapter 2"])
        verifyCurrentRowShows(tree, "Section 1.1")
    }

    // Collapsing an entry above the current row makes the entry current; a
    // click on an indicator makes its row current too.
    function test_contentsCurrentRowFollowsACollapse() {
        var tree = openContents(readerFixture.book)
        var chapter1 = pdfContentsModel.index(0, 0)
        mouseClick(contentsRow(tree, "Chapter 1"))
        verify(tree.isExpanded(chapter1))
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        verifyCurrentRowShows(tree, "Section 1.2")
        tree.collapse(chapter1)
        verifyCurrentRowShows(tree, "Chapter 1")
        keyClick(Qt.Key_Down)
        verifyCurrentRowShows(tree, "Chapter 2")
        var chapterRow = contentsRow(tree, "Chapter 1")
        mouseClick(chapterRow, 8, chapterRow.height / 2)
        verify(tree.isExpanded(chapter1))
        verifyCurrentRowShows(tree, "Chapter 1")
        compare(reader.currentPageIndex, 0)
    }

    // In contents taller than the tree the current row stays in view.
    function test_contentsCurrentRowStaysInView() {
        var tree = openContents(readerFixture.longContents)
        var rows = contentsRows(tree)
        compare(rows.length, 40)
        verify(tree.height < 40 * rows[0].height)
        mouseClick(contentsRow(tree, "Entry 2"))
        verifyCurrentRowShows(tree, "Entry 2")
        var pageRows = Math.floor(tree.height / rows[0].height)
        keyClick(Qt.Key_PageDown)
        verifyCurrentRowShows(tree, "Entry " + (2 + pageRows))
        keyClick(Qt.Key_End)
        verifyCurrentRowShows(tree, "Entry 40")
        keyClick(Qt.Key_Return)
        compare(reader.currentPageIndex, 3)
        for (var n = 39; n >= 30; --n) {
            keyClick(Qt.Key_Up)
            verifyCurrentRowShows(tree, "Entry " + n)
        }
        keyClick(Qt.Key_PageUp)
        verifyCurrentRowShows(tree, "Entry " + (30 - pageRows))
        keyClick(Qt.Key_Home)
        verifyCurrentRowShows(tree, "Entry 1")
        for (n = 2; n <= 30; ++n) {
            keyClick(Qt.Key_Down)
            verifyCurrentRowShows(tree, "Entry " + n)
        }
        compare(reader.currentPageIndex, 3)
    }

    function test_linkUnderTheMouse() {
        open(readerFixture.book)
        waitForPage(0)
        var area = named("pageMouseArea")
        // The link covers 72-372 by 352-392 points from the top of page 0.
        var x = grid().x + grid().cellWidth * 200 / 612
        var y = grid().cellHeight * 372 / 792 - flick().contentY
        mouseMove(area, x, y)
        tryCompare(pdfium, "tooltipstr", "https://example.org/reader")
        tryVerify(function() { return named("linkToolTip").visible })
        mouseMove(area, grid().x + grid().cellWidth * 500 / 612, y)
        tryCompare(pdfium, "tooltipstr", "")
    }

    function test_noDivisionByZero() {
        open(readerFixture.book)
        var area = named("pageMouseArea")
        reader.fitPageOversizeValue = grid().cellHeight / 2
        compare(reader.pageAtPoint(grid().x + 10, 10), null)
        reader.fitPageOversizeValue = 0
        verify(reader.pageAtPoint(grid().x + 10, 10) !== null)
        // Outside the page's fractions: nothing.
        compare(reader.pageAtPoint(grid().x - 5, 10), null)

        // No rows: scrolling asks nothing of an empty grid.
        open(readerFixture.damaged)
        reader.updateVerticalScroll(3)
        reader.setCurrentContentYByPageIndex(3)
        compare(flick().contentY, 0)
        mouseMove(area, 20, 20)
        mouseWheel(area, 20, 20, 0, -120)
    }

    // Opens a box's list with a click and answers its shown entries.
    function openList(box) {
        mouseClick(box)
        tryCompare(box.popup, "opened", true)
        var list = box.popup.contentItem
        tryVerify(function() { return list.count === box.count && list.itemAtIndex(box.count - 1) !== null },
                  5000, box.objectName + " entries")
        return list
    }

    function textsOf(item) {
        var texts = []
        if (!item)
            return texts
        if (item.text !== undefined && item.visible && item.textFormat !== undefined)
            texts.push(item.text)
        for (var i = 0; i < item.children.length; ++i)
            texts = texts.concat(textsOf(item.children[i]))
        return texts
    }

    function iconsOf(item) {
        var icons = []
        if (!item)
            return icons
        if (item.source !== undefined && item.visible && String(item.source) !== "" && item.sourceSize !== undefined)
            icons.push(String(item.source))
        for (var i = 0; i < item.children.length; ++i)
            icons = icons.concat(iconsOf(item.children[i]))
        return icons
    }

    function test_zoomListShowsItsEntries() {
        open(readerFixture.book)
        activate()
        var box = named("zoomBox")
        var list = openList(box)
        var expected = ["25 %", "50 %", "75 %", "100 %", "150 %", "200 %", L10n.fitToWidth, L10n.fitFullPage]
        var icons = ["", "", "", "", "", "", "qrc:///icons/fit-to-window-width.svg", "qrc:///icons/fit-to-window-full-page.svg"]
        compare(box.count, expected.length)
        for (var i = 0; i < expected.length; ++i) {
            var entry = list.itemAtIndex(i)
            compare(textsOf(entry), [expected[i]], "entry " + i)
            compare(iconsOf(entry), icons[i] ? [icons[i]] : [], "icon of entry " + i)
        }
        box.popup.close()
        tryCompare(box.popup, "visible", false)
    }

    function test_onlyABookThatOpenedIsListed() {
        open(readerFixture.book)
        var books = named("bookBox")
        open(readerFixture.damaged)
        compare(books.count, 2)
        compare(books.currentIndex, -1)
        compare(books.textAt(0), "Campaign Guide.pdf")
        compare(pdfium.getOpenedBooksCount(), 1)
        // Closing the failure shows the book that stays open.
        mouseClick(named("closeBookButton"))
        compare(reader.currentBookPath, readerFixture.book)
        compare(books.displayText, "Campaign Guide.pdf")
        compare(books.count, 2)
        verify(reader.visible)
        compare(closedSpy.count, 0)
        // A listed book that fails on its next open leaves the list.
        open(readerFixture.damaged)
        reader.closeActiveBook()
        compare(reader.currentBookPath, readerFixture.book)
        reader.closeActiveBook()
        verify(!reader.visible)
        compare(closedSpy.count, 1)
        compare(books.count, 1)

        // Nor through the entry that opens another file, nor on the way back
        // to the library.
        open(readerFixture.book)
        app.externalPdfFile = readerFixture.locked
        reader.chooseBook(books.count - 1)
        tryCompare(reader, "currentBookPath", readerFixture.locked)
        wait(50)
        compare(books.count, 2)
        compare(books.currentIndex, -1)
        reader.minimize()
        compare(books.count, 2)
    }

    function test_linkTipGoesWithItsBook() {
        open(readerFixture.book)
        waitForPage(0)
        var area = named("pageMouseArea")
        var tip = named("linkToolTip")
        var x = grid().x + grid().cellWidth * 200 / 612
        var y = grid().cellHeight * 372 / 792 - flick().contentY
        mouseMove(area, x, y)
        tryCompare(pdfium, "tooltipstr", "https://example.org/reader")
        tryVerify(function() { return tip.visible })
        // Another book: the tip goes with the first one.
        open(readerFixture.otherBook)
        compare(pdfium.tooltipstr, "")
        verify(!tip.visible)
        open(readerFixture.book)
        compare(pdfium.tooltipstr, "")
        verify(!tip.visible)
        // The same link under the mouse shows it again.
        waitForPage(0)
        mouseMove(area, x + 1, y)
        tryCompare(pdfium, "tooltipstr", "https://example.org/reader")
        // Hidden and shown again: no tip until the mouse finds the link.
        reader.close()
        compare(pdfium.tooltipstr, "")
        reader.showNormal()
        verify(!tip.visible)
    }

    function choosePercent(box, percent) {
        reader.zoomBoxChosen(["25 %", "50 %", "75 %", "100 %", "150 %", "200 %"].indexOf(percent + " %"))
    }

    function test_aPercentageIsAShareOfTheViewWidth_data() {
        return [
            { tag: "first open" },
            { tag: "after the width fit", before: function() { reader.zoomBoxChosen(6) } },
            { tag: "after the full page fit", before: function() { reader.zoomBoxChosen(7) } },
            { tag: "after zooming in", before: function() { reader.zoomBoxChosen(5); reader.zoomIn() } },
            { tag: "with the contents shown", before: function() { reader.showContentsTable(true) } },
            { tag: "after the contents were shown",
              before: function() { reader.showContentsTable(true); wait(50); reader.showContentsTable(false) } },
            { tag: "in a narrower window", before: function() { reader.width = 600 } },
            { tag: "two pages per row", before: function() { reader.setColumns(2) } },
        ]
    }

    function test_aPercentageIsAShareOfTheViewWidth(data) {
        open(readerFixture.book)
        if (data.before)
            data.before()
        // The pages follow the view while its percentage stays chosen.
        tryVerify(function() {
            return reader.currntFitType !== "noFit"
                || grid().cellWidth === Math.floor(named("pageView").width * reader.scale / reader.columnsCount)
        }, 2000, "pages follow the view")
        var percents = [100, 50, 200, 100]
        for (var i = 0; i < percents.length; ++i) {
            choosePercent(named("zoomBox"), percents[i])
            compare(named("zoomBox").displayText, percents[i] + " %")
            compare(grid().cellWidth, Math.floor(named("pageView").width * percents[i] / 100 / reader.columnsCount))
        }
        // The window narrows at 100 %: the pages narrow with it.
        reader.width = reader.width - 150
        tryCompare(grid(), "cellWidth", Math.floor(named("pageView").width / reader.columnsCount))
        compare(named("zoomBox").displayText, "100 %")
    }

    function test_pageFieldShowsThePageMostInView_data() {
        return [
            { tag: "one per row, the upper page mostly", columns: 1, upperShare: 0.7, field: "2" },
            { tag: "one per row, the lower page mostly", columns: 1, upperShare: 0.3, field: "3" },
            { tag: "two per row, the upper row mostly", columns: 2, upperShare: 0.7, field: "3" },
            { tag: "two per row, the lower row mostly", columns: 2, upperShare: 0.3, field: "5" },
        ]
    }

    function test_pageFieldShowsThePageMostInView(data) {
        open(readerFixture.book)
        reader.setColumns(data.columns)
        // Pages taller than the view, so that two rows share it.
        reader.zoomBoxChosen(5)
        verify(grid().cellHeight > flick().height)
        // The view across the end of the second row.
        var top = grid().cellHeight * 2 - flick().height * data.upperShare
        flick().contentY = top
        compare(named("pageNumberField").text, data.field)
        compare(reader.currentPageIndex, Number(data.field) - 1)
        // Back up, and down again past the middle of the view.
        flick().contentY = 0
        compare(named("pageNumberField").text, "1")
        flick().contentY = top
        compare(named("pageNumberField").text, data.field)
    }

    function test_pageFieldShowsTheRightPageWhenOnlyItIsInView() {
        open(readerFixture.book)
        reader.setColumns(2)
        reader.zoomBoxChosen(5)
        var overflow = grid().width - named("pageView").width
        verify(overflow > 0)
        // The right edge of the row in view: only right pages show.
        reader.horizontalOffset = -overflow / 2
        flick().contentY = grid().cellHeight * 2
        compare(named("pageNumberField").text, "6")
    }

    // Books of fewer pages, and a file that is no book, after one whose
    // pages were being made and rendered: nothing is asked of pages the new
    // document does not have.
    function test_aShorterDocumentAsksForNoMissingPage() {
        readerFixture.complaints()
        for (var i = 0; i < 3; ++i) {
            open(readerFixture.book)
            reader.goToPage(6)
            open(readerFixture.damaged)
            open(readerFixture.otherBook)
            reader.zoomBoxChosen(0)
            open(readerFixture.damaged)
        }
        wait(300)
        compare(readerFixture.complaints(), [])
    }

    // ---- The page in view and the page field ---------------------------

    // The area of each page in view, by page index, from where the grid
    // has put its pages and where it is scrolled to (what shows), not from
    // the reader's own arithmetic.
    function areasInView() {
        var g = grid()
        var viewHeight = flick().height
        var viewWidth = named("pageView").width
        var areas = {}
        var children = g.contentItem.children
        for (var i = 0; i < children.length; ++i) {
            var item = children[i]
            if (item.pageIndex === undefined || !item.visible)
                continue
            var top = item.y - g.contentY
            var left = g.x + item.x - g.contentX
            var shown = Math.max(0, Math.min(top + item.height, viewHeight) - Math.max(top, 0))
                    * Math.max(0, Math.min(left + item.width, viewWidth) - Math.max(left, 0))
            if (shown > 0)
                areas[item.pageIndex] = shown
        }
        return areas
    }

    function describeView(areas) {
        var pages = []
        for (var index in areas)
            pages.push("page " + (Number(index) + 1) + ": " + Math.round(areas[index]))
        return "field " + named("pageNumberField").text + "; in view " + pages.join(", ")
    }

    // The page field names the page in view: no page has more of the view
    // (the other page of its row may have as much), and its image shows
    // (unless only the places are looked at).
    function verifyTheFieldNamesThePageInView(step, placesOnly) {
        var page = Number(named("pageNumberField").text) - 1
        compare(reader.currentPageIndex, page, step)
        var areas = areasInView()
        verify(areas[page] > 0, step + ": " + describeView(areas))
        for (var other in areas)
            verify(areas[other] <= areas[page] + 1, step + ": " + describeView(areas))
        if (!placesOnly)
            waitForPage(page)
    }

    // Every page in view shows its image, as a reader waits for before the
    // next step.
    function waitForThePagesInView() {
        var shown = Object.keys(areasInView())
        for (var i = 0; i < shown.length; ++i)
            waitForPage(Number(shown[i]))
    }

    function enterPage(number) {
        var field = named("pageNumberField")
        field.forceActiveFocus()
        field.selectAll()
        var digits = String(number)
        for (var i = 0; i < digits.length; ++i)
            keyClick(digits[i])
        keyClick(Qt.Key_Return)
        compare(field.text, String(number))
    }

    // Chooses an entry of a box's list with the mouse.
    function choose(box, index) {
        var list = openList(box)
        mouseClick(list.itemAtIndex(index))
        tryCompare(box.popup, "visible", false)
    }

    // The cells follow a change of the page view's width on the next turn.
    function waitForTheCells() {
        tryVerify(function() {
            return grid().cellWidth === Math.floor(named("pageView").width * reader.scale / reader.columnsCount)
        }, 2000, "cells as wide as the view gives")
    }

    function test_twoPagesFromAnotherZoom_data() {
        return [
            { tag: "from 50 %", zoom: 1 },
            { tag: "from 25 %", zoom: 0 },
            { tag: "from 75 %", zoom: 2 },
            { tag: "from 100 %", zoom: 3 },
            { tag: "from 200 %", zoom: 5 },
            { tag: "from the width fit", zoom: 6 },
        ]
    }

    // One page a row at a zoom, page 5, then two pages a row: the row of
    // page 5 shows, and so does the page of every jump after it.
    function test_twoPagesFromAnotherZoom(data) {
        open(readerFixture.book)
        activate()
        choose(named("zoomBox"), data.zoom)
        enterPage(5)
        verifyTheFieldNamesThePageInView("page 5, one page a row")
        choose(named("columnsBox"), 1)
        compare(reader.columnsCount, 2)
        compare(named("pageNumberField").text, "5")
        verifyTheFieldNamesThePageInView("two pages a row")
        var jumps = [9, 3, 1, 12, 7, 2, 1, 6]
        for (var i = 0; i < jumps.length; ++i) {
            enterPage(jumps[i])
            verifyTheFieldNamesThePageInView("two pages a row, page " + jumps[i])
        }
        mouseClick(named("nextPageButton"))
        verifyTheFieldNamesThePageInView("two pages a row, next page")
        compare(named("pageNumberField").text, "8")
        choose(named("columnsBox"), 0)
        compare(named("pageNumberField").text, "8")
        verifyTheFieldNamesThePageInView("one page a row again")
        enterPage(10)
        verifyTheFieldNamesThePageInView("one page a row, page 10")
    }

    function test_panelsKeepThePageInView_data() {
        return [
            { tag: "one page a row", columns: 0, zoom: 1, page: 11 },
            { tag: "two pages a row", columns: 1, zoom: 1, page: 11 },
            // The last row at the bottom of the view with the contents open.
            { tag: "two pages a row at 25 %, from the contents", columns: 1, zoom: 0, page: 12, contentsFirst: true },
        ]
    }

    // At a zoom on a page the contents open and close (or close and open),
    // then the search bar opens, steps through ten hits and closes: the
    // page read before each step stays in view, and the field names the
    // page in view.
    function test_panelsKeepThePageInView(data) {
        open(readerFixture.book)
        activate()
        choose(named("columnsBox"), data.columns)
        choose(named("zoomBox"), data.zoom)
        var contents = named("contentsButton")
        if (data.contentsFirst) {
            waitForThePagesInView()
            mouseClick(contents)
            waitForTheCells()
        }
        enterPage(data.page)
        verifyTheFieldNamesThePageInView("page " + data.page)
        var field = named("pageNumberField")

        // Opened and closed, the contents leave the page where it was.
        var steps = [
            { name: "contents button", act: function() { mouseClick(contents) } },
            { name: "contents button again", act: function() { mouseClick(contents) } },
            { name: "search bar opened", act: function() { mouseClick(named("searchButton")) } },
        ]
        for (var i = 0; i < steps.length; ++i) {
            var read = reader.currentPageIndex
            waitForThePagesInView()
            steps[i].act()
            waitForTheCells()
            verify(areasInView()[read] > 0, steps[i].name + ": page " + (read + 1) + " stays; "
                   + describeView(areasInView()))
            verifyTheFieldNamesThePageInView(steps[i].name)
            if (i < 2)
                compare(field.text, String(data.page), steps[i].name)
        }

        var search = named("pdfSearchText")
        verify(search.activeFocus)
        search.text = "needle"
        keyClick(Qt.Key_Return)
        tryCompare(named("pdfSearchCount"), "text", "3 results found")
        verifyTheFieldNamesThePageInView("first hit")
        for (var press = 1; press <= 10; ++press) {
            mouseClick(named("nextHitButton"))
            verifyTheFieldNamesThePageInView("next hit, press " + press)
        }
        var last = field.text
        mouseClick(named("searchButton"))
        verify(!reader.searchPanelVisible)
        compare(field.text, last)
        verifyTheFieldNamesThePageInView("search bar closed")
    }

    function test_aHitShowsItsPage_data() {
        var rows = []
        var books = [{ name: "the book", path: readerFixture.book, word: "needle" },
                     { name: "a needle on every page", path: readerFixture.needleOnEveryPage, word: "needle" }]
        var views = [{ name: "one page a row at 25 %", columns: 0, zoom: 0 },
                     { name: "one page a row at 50 %", columns: 0, zoom: 1 },
                     { name: "one page a row at 75 %", columns: 0, zoom: 2 },
                     { name: "two pages a row at 25 %", columns: 1, zoom: 0 },
                     { name: "two pages a row at 50 %", columns: 1, zoom: 1 }]
        for (var i = 0; i < books.length; ++i) {
            for (var j = 0; j < views.length; ++j)
                rows.push({ tag: books[i].name + ", " + views[j].name, path: books[i].path, word: books[i].word,
                            columns: views[j].columns, zoom: views[j].zoom })
        }
        return rows
    }

    // From every page, the next hits: each is shown on a page the field
    // names and that is the page in view, also where the hit lies at the
    // edge of the view (a hit in view on a page barely in view moves the
    // view to its page).
    function test_aHitShowsItsPage(data) {
        open(data.path)
        activate()
        choose(named("columnsBox"), data.columns)
        choose(named("zoomBox"), data.zoom)
        mouseClick(named("searchButton"))
        var search = named("pdfSearchText")
        for (var page = 1; page <= 12; ++page) {
            enterPage(page)
            verifyTheFieldNamesThePageInView("page " + page, true)
            // The search starts from the page in view.
            search.text = ""
            search.text = data.word
            search.countOnce()
            for (var press = 1; press <= 3; ++press) {
                mouseClick(named("nextHitButton"))
                verifyTheFieldNamesThePageInView("from page " + page + ", hit " + press, true)
            }
        }
    }

    // ---- The page in view after a scroll, and across a zoom -----------

    function hundredths(value) {
        return Math.round(value * 100) / 100
    }

    // The page a scroll of the user's leaves in view, from where the grid has
    // put its pages: in the topmost row wholly in view (with none wholly in
    // view, the row most in view, the upper one on a tie), the page most in
    // view across, the left one on a tie.
    function firstPageInView() {
        var g = grid()
        var viewHeight = flick().height
        var viewWidth = named("pageView").width
        var best = null
        var children = g.contentItem.children
        for (var i = 0; i < children.length; ++i) {
            var item = children[i]
            if (item.pageIndex === undefined || !item.visible)
                continue
            // To a pixel's hundredth: the view may lie between pixels, and
            // rows wholly in view show as high as each other.
            var top = hundredths(item.y - g.contentY)
            var left = hundredths(g.x + item.x - g.contentX)
            var high = hundredths(Math.max(0, Math.min(top + item.height, viewHeight) - Math.max(top, 0)))
            var wide = hundredths(Math.max(0, Math.min(left + item.width, viewWidth) - Math.max(left, 0)))
            if (high <= 0 || wide <= 0)
                continue
            if (!best || high > best.high || (high === best.high && top < best.top)
                    || (top === best.top && (wide > best.wide || (wide === best.wide && left < best.left))))
                best = { "page": item.pageIndex, "top": top, "left": left, "high": high, "wide": wide }
        }
        verify(best, "a page in view")
        return best.page
    }

    // Where the top of a page lies in the view, from the grid's own delegate.
    function placeInView(page) {
        var item = delegateOf(page)
        verify(item, "page " + (page + 1) + " is laid out")
        return item.y - grid().contentY
    }

    function maxContentY() {
        return Math.max(0, flick().contentHeight - flick().height)
    }

    // One notch of the mouse wheel over the pages; answers when the view
    // has stopped.
    function wheelNotch(down) {
        var area = named("pageMouseArea")
        mouseWheel(area, area.width / 2, area.height / 2, 0, down ? -120 : 120)
        tryCompare(flick(), "moving", false, 5000)
    }

    // The field names the first page in view, and the reader reads it.
    function verifyTheFieldNamesTheFirstPageInView(step) {
        var page = firstPageInView()
        compare(named("pageNumberField").text, String(page + 1), step + ": " + describeView(areasInView()))
        compare(reader.currentPageIndex, page, step)
    }

    // Drags the handle of the vertical scroll bar to a fraction of the
    // bar's length, in a few moves, and lets it go.
    function dragTheScrollBar(to) {
        var bar = named("verticalScrollBar")
        verify(bar.visible && bar.size < 1)
        var x = bar.width / 2
        var y = (bar.position + bar.size / 2) * bar.height
        var target = to * bar.height
        mousePress(bar, x, y)
        for (var step = 1; step <= 4; ++step)
            mouseMove(bar, x, y + (target - y) * step / 4)
        mouseRelease(bar, x, target)
        tryCompare(flick(), "moving", false, 5000)
    }

    function test_theFieldNamesTheFirstPageInViewAfterAScroll_data() {
        return [
            { tag: "the wheel, two pages a row at 25 %", columns: 1, zoom: 0, way: "wheel" },
            { tag: "the scroll bar, two pages a row at 25 %", columns: 1, zoom: 0, way: "bar" },
            { tag: "the scroll bar, one page a row at 50 %", columns: 0, zoom: 1, way: "bar" },
        ]
    }

    // Down to the end of the pages and back up to the top, as a user
    // scrolls: once the view stops, the field names the first page in view
    // whichever way the view went, and page 1 at the top.
    function test_theFieldNamesTheFirstPageInViewAfterAScroll(data) {
        open(readerFixture.book)
        activate()
        choose(named("columnsBox"), data.columns)
        choose(named("zoomBox"), data.zoom)
        verify(maxContentY() > 0)
        compare(named("pageNumberField").text, "1")
        if (data.way === "wheel") {
            for (var down = 1; down <= 40 && flick().contentY < maxContentY() - 0.5; ++down) {
                wheelNotch(true)
                verifyTheFieldNamesTheFirstPageInView("down, notch " + down)
            }
            verify(flick().contentY >= maxContentY() - 0.5, "at the end of the pages")
            for (var up = 1; up <= 40 && flick().contentY > 0.5; ++up) {
                wheelNotch(false)
                verifyTheFieldNamesTheFirstPageInView("up, notch " + up)
            }
        } else {
            dragTheScrollBar(0.6)
            verifyTheFieldNamesTheFirstPageInView("the bar dragged down")
            dragTheScrollBar(1)
            compare(flick().contentY, maxContentY())
            verifyTheFieldNamesTheFirstPageInView("the bar at the end")
            dragTheScrollBar(0.3)
            verifyTheFieldNamesTheFirstPageInView("the bar dragged up")
            dragTheScrollBar(0)
        }
        compare(flick().contentY, 0)
        compare(named("pageNumberField").text, "1")
        compare(reader.currentPageIndex, 0)
    }

    function test_aChosenPageStaysNamedUntilTheUserScrolls_data() {
        return [
            { tag: "by number", zoom: 0, field: "12", choose: function() { enterPage(12) } },
            { tag: "by the last page key", zoom: 0, field: "12",
              choose: function() {
                  named("pageMouseArea").forceActiveFocus()
                  keyClick(Qt.Key_End, Qt.ControlModifier)
              } },
            { tag: "by the next page button", zoom: 0, field: "9",
              choose: function() {
                  enterPage(7)
                  mouseClick(named("nextPageButton"))
              } },
            { tag: "from the contents", zoom: 1, field: "10",
              choose: function() {
                  mouseClick(named("contentsButton"))
                  waitForTheCells()
                  named("contentsTree").clicked(pdfContentsModel.index(1, 0))
              } },
            { tag: "by a search hit", zoom: 0, field: "4",
              choose: function() {
                  mouseClick(named("searchButton"))
                  named("pdfSearchText").text = "needle"
                  keyClick(Qt.Key_Return)
                  tryCompare(named("pdfSearchCount"), "text", "3 results found")
              } },
        ]
    }

    // Two pages a row: a page chosen is named while the pages show, though
    // it is not in the topmost row in view, until a notch of the wheel
    // names the first page in view.
    function test_aChosenPageStaysNamedUntilTheUserScrolls(data) {
        open(readerFixture.book)
        activate()
        choose(named("columnsBox"), 1)
        choose(named("zoomBox"), data.zoom)
        data.choose()
        var field = named("pageNumberField")
        compare(field.text, data.field)
        waitForThePagesInView()
        compare(field.text, data.field)
        compare(reader.currentPageIndex, Number(data.field) - 1)
        verify(areasInView()[reader.currentPageIndex] > 0, describeView(areasInView()))
        wheelNotch(flick().contentY <= 0)
        var first = firstPageInView()
        verify(String(first + 1) !== data.field, "the scroll leaves another page first: " + describeView(areasInView()))
        verifyTheFieldNamesTheFirstPageInView("after a notch of the wheel")
    }

    function test_aZoomKeepsThePageBeingReadInItsPlace_data() {
        return [
            { tag: "two pages a row, 25 % to 50 %, the row before the last", columns: 1, zoom: 0, page: 11,
              act: function() { choose(named("zoomBox"), 1) } },
            { tag: "one page a row, 50 % to 75 %, the last page", columns: 0, zoom: 1, page: 12,
              act: function() { choose(named("zoomBox"), 2) } },
            { tag: "two pages a row, 25 % and a step in", columns: 1, zoom: 0, page: 9,
              act: function() { mouseClick(named("zoomInButton")) } },
            { tag: "one page a row, 50 % and a step out, after the wheel", columns: 0, zoom: 1, page: 3, wheelUp: 1,
              act: function() { mouseClick(named("zoomOutButton")) } },
        ]
    }

    // The page being read lies lower in the view: across a zoom its top
    // stays where it was in the view, where the pages reach that far.
    function test_aZoomKeepsThePageBeingReadInItsPlace(data) {
        open(readerFixture.book)
        activate()
        choose(named("columnsBox"), data.columns)
        choose(named("zoomBox"), data.zoom)
        enterPage(data.page)
        for (var notch = 0; notch < (data.wheelUp || 0); ++notch)
            wheelNotch(false)
        waitForThePagesInView()
        var read = reader.currentPageIndex
        compare(named("pageNumberField").text, String(read + 1))
        var before = placeInView(read)
        verify(before > 20 && before < flick().height - 20, "page " + (read + 1) + " lower in the view: " + before)
        data.act()
        var after = placeInView(read)
        verify(Math.abs(after - before) <= 1.5, "page " + (read + 1) + " at " + before + " before the zoom, at "
               + after + " after it; " + describeView(areasInView()))
    }

    function test_opensInsideTheScreen_data() {
        return [
            { tag: "past the bottom right corner", x: 500, y: 600, width: 900, height: 700 },
            { tag: "past the top left corner", x: -300, y: -200, width: 900, height: 700 },
            { tag: "larger than the screen", x: 0, y: 0, width: Screen.width + 200, height: Screen.height + 100 },
        ]
    }

    // Put partly past the screen's edges, or larger than the screen, the
    // reader opens inside the screen.
    function test_opensInsideTheScreen(data) {
        makeReader(data.width, data.height)
        reader.x = data.x
        reader.y = data.y
        open(readerFixture.book)
        var inside = function() {
            return reader.x >= 0 && reader.y >= 0 && reader.x + reader.width <= Screen.desktopAvailableWidth
                    && reader.y + reader.height <= Screen.desktopAvailableHeight
        }
        tryVerify(inside, 5000, "inside the screen")
        waitForPage(0)
        verify(inside(), "still inside the screen: " + reader.x + "," + reader.y + " " + reader.width + "x"
               + reader.height)
    }

    // ---- The texts of every language ---------------------------------

    // The reader's own texts, as it shows them.
    function interfaceTexts() {
        return [L10n.findText, L10n.library, L10n.of.toLowerCase(), L10n.close, L10n.open + " ...",
                L10n.fitToWidth, L10n.fitFullPage, L10n.onePage, L10n.twoPages]
    }

    // The interface texts that show under the item, added to seen, and what
    // is wrong with any of them, added to faults.
    function textsUnder(item, step, seen, faults) {
        var texts = interfaceTexts()
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i]
            if (!child.visible || child.opacity === 0)
                continue
            if (child.truncated !== undefined && texts.indexOf(child.text) >= 0) {
                var where = step + ": \"" + child.text + "\""
                if (child.truncated)
                    faults.push(where + " is elided")
                if (child.wrapMode === Text.NoWrap && child.contentWidth > child.width + 0.5)
                    faults.push(where + " is wider than its box")
                var left = child.mapToItem(reader.contentItem, 0, 0).x
                if (left < -0.5 || left + child.width > reader.width + 0.5)
                    faults.push(where + " is out of the window")
                if (seen.indexOf(child.text) < 0)
                    seen.push(child.text)
            }
            textsUnder(child, step, seen, faults)
        }
    }

    // Checks every interface text that shows: not elided, not wider than its
    // box, inside the window. Texts and the boxes around them take their
    // sizes as the window polishes before a frame, which a frame already on
    // its way may not wait for: after the next frame they are looked at until
    // they stand whole or a while has passed.
    function verifyNoTextIsCut(item, step, seen) {
        sceneTest.waitForFrame(reader.contentItem)
        var faults
        for (var waited = 0; ; waited += 50) {
            faults = []
            textsUnder(item, step, seen, faults)
            if (faults.length === 0 || waited >= 3000)
                break
            reader.update()
            wait(50)
        }
        verify(faults.length === 0, faults.join("; "))
    }

    function verifyListIsNotCut(box, step, seen) {
        openList(box)
        verifyNoTextIsCut(reader.contentItem, step + ", " + box.objectName + " list", seen)
        box.popup.close()
        tryCompare(box.popup, "visible", false)
    }

    // The item under item (itself included) that shows that text, or null.
    function shownText(item, text) {
        if (!item || !item.visible || item.opacity === 0)
            return null
        if (item.truncated !== undefined && item.text === text)
            return item
        for (var i = 0; i < item.children.length; ++i) {
            var found = shownText(item.children[i], text)
            if (found)
                return found
        }
        return null
    }

    // What is wrong with the text a box shows: cut, wider than its room,
    // reaching under the box's arrow, or the box out of the window.
    function boxTextFaults(box, step) {
        var where = step + ": \"" + box.displayText + "\" in " + box.objectName
        var text = shownText(box.contentItem, box.displayText)
        if (!text)
            return [where + " does not show"]
        var faults = []
        if (text.truncated)
            faults.push(where + " is elided")
        if (text.contentWidth > text.width + 0.5)
            faults.push(where + " is wider than its box")
        var right = text.mapToItem(box, Math.min(text.width, text.contentWidth), 0).x
        if (box.indicator && box.indicator.visible && right > box.indicator.x + 0.5)
            faults.push(where + " runs under the arrow")
        var left = box.mapToItem(reader.contentItem, 0, 0).x
        if (left < -0.5 || left + box.width > reader.width + 0.5)
            faults.push(where + ": the box is out of the window")
        return faults
    }

    // The box shows its text whole, once the window has laid it out (see
    // verifyNoTextIsCut).
    function verifyBoxShowsItsTextWhole(box, expected, step) {
        compare(box.displayText, expected, step)
        sceneTest.waitForFrame(reader.contentItem)
        var faults
        for (var waited = 0; ; waited += 50) {
            faults = boxTextFaults(box, step)
            if (faults.length === 0 || waited >= 3000)
                break
            reader.update()
            wait(50)
        }
        verify(faults.length === 0, faults.join("; "))
    }

    function test_zoomBoxShowsEveryZoomWhole_data() {
        var rows = []
        var languages = languageFixture.languages()
        for (var i = 0; i < languages.length; ++i)
            rows.push({ tag: languages[i], locale: languages[i] })
        return rows
    }

    // Every zoom of the list, and the largest the zoom-in button reaches,
    // shows whole in the zoom box, in a window as small as the main window
    // can be, in every language (the other texts of the bar take its room).
    function test_zoomBoxShowsEveryZoomWhole(data) {
        verify(languageFixture.useLanguage(data.locale), data.locale)
        makeReader(820, 440)
        open(readerFixture.book)
        activate()
        var box = named("zoomBox")
        var zooms = ["25 %", "50 %", "75 %", "100 %", "150 %", "200 %"]
        for (var i = 0; i < zooms.length; ++i) {
            choose(box, i)
            verifyBoxShowsItsTextWhole(box, zooms[i], zooms[i])
        }
        var zoomIn = named("zoomInButton")
        while (zoomIn.enabled)
            mouseClick(zoomIn)
        verifyBoxShowsItsTextWhole(box, Math.round(reader.scale * 100) + " %", "the largest zoom")
    }

    function test_noTextIsCut_data() {
        var rows = []
        var languages = languageFixture.languages()
        // The size the screenshots show the reader at (its parent's), and the
        // smallest it can be made.
        var sizes = [{ tag: "1280x800", width: 1280, height: 800 }, { tag: "at its minimum size", minimum: true }]
        for (var i = 0; i < languages.length; ++i) {
            for (var j = 0; j < sizes.length; ++j) {
                rows.push({ tag: languages[i] + " " + sizes[j].tag, locale: languages[i], width: sizes[j].width,
                            height: sizes[j].height, minimum: sizes[j].minimum === true })
            }
        }
        return rows
    }

    // In each language, at the size the reader is shown at and at the
    // smallest it can be, the panels' texts, the boxes' texts and their
    // lists' entries show whole.
    function test_noTextIsCut(data) {
        verify(languageFixture.useLanguage(data.locale), data.locale)
        makeReader(data.width || 1280, data.height || 800)
        if (data.minimum) {
            verify(reader.minimumWidth > 0 && reader.minimumHeight > 0, "the reader has a minimum size")
            reader.width = reader.minimumWidth
            reader.height = reader.minimumHeight
            compare(reader.width, reader.minimumWidth)
            compare(reader.height, reader.minimumHeight)
        }
        open(readerFixture.book)
        activate()
        reader.openSearchPanel()
        reader.showContentsTable(true)
        waitForTheCells()
        var seen = []
        verifyNoTextIsCut(reader.contentItem, "one page", seen)
        choose(named("columnsBox"), 1)
        verifyNoTextIsCut(reader.contentItem, "two pages", seen)
        verifyListIsNotCut(named("zoomBox"), "two pages", seen)
        verifyListIsNotCut(named("columnsBox"), "two pages", seen)
        verifyListIsNotCut(named("bookBox"), "two pages", seen)
        seen.sort()
        var expected = interfaceTexts()
        expected.sort()
        compare(seen, expected)
    }
}
