import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import L10n 1.0
import SceneTimer 1.0
import WindowPlacement 1.0
import "."
import "../theme"
import "../custom"
import "../components"
import "../js/PdfItemHighlighting.js" as Highlighting

// The built-in reader: the pages of the active book in a grid of one or two
// columns with zoom and fit modes, page navigation, the open books, the table
// of contents, text search with highlights, and links. The program shows it
// and hands it the file (show(), then setFileName(path)).
Window {
    id: pdfViewerWindow

    property int panelText: 14
    property color textColor: "#ffffff"
    property color controlPanelColor: "#141414"
    property int searchPanelHeight: 45
    property bool searchPanelVisible: false
    property string closedSearchPanelIcon: "qrc:///icons/pdfviewer/search.svg"
    property int btnsHeight: 16
    property int currentPageIndex: 0
    property int borderMargin: 15
    property bool haveContentsTable: false
    property real pageMargin: 0
    property real fitPageOversizeValue: 0
    property real defaultColumnNum: 1.0
    property real columnsCount: defaultColumnNum
    property real defaultScale: 1.0
    property real scale: defaultScale
    property real scaleStep: 0.1
    property string currntFitType: PdfFitTypes.noFit
    property bool __resizingInProgress: false
    property string currentBookPath: ""

    // Why the last file could not be opened; empty after a good open.
    property string loadFailureText: ""
    // The horizontal offset of the grid from the centre of the page view.
    property real horizontalOffset: 0
    // The widest page image the render path takes, in device pixels (the
    // common texture limit): zooming in stops before it.
    readonly property int maxRenderWidth: 8192
    readonly property real maxScaleLimit: 4.0

    property bool _activeFirstTime: false
    // Shown once: placed over the main window then, where it was after that.
    property bool _placed: false
    property real _wheelSum: 0
    property bool _movingHorizontalBar: false
    // Set while the view scrolls to a search hit, which names its own page.
    property bool _scrollingToHit: false
    // The point the last change of the cell size kept in its place, while
    // the view stays where that change put it (see readingAnchor).
    property var _keptAnchor: null

    // The last open book was closed.
    signal allBooksAreClosed()

    title: L10n.pdfViewer
    width: transientParent ? transientParent.width : Screen.width * 0.8
    height: transientParent ? transientParent.height : Screen.height * 0.8
    // As small as the main window can be: the bar shows every text whole
    // there in every language, and no narrower.
    minimumWidth: 820
    minimumHeight: 440
    visible: false
    color: "#696969"

    // ---- Opening ---------------------------------------------------------

    function loadFailureReason(status) {
        if (status === 3 || status === 4)
            return L10n.pdfPasswordProtected
        if (status === 2 || status === 0)
            return L10n.pdfDamaged
        return L10n.pdfCannotBeOpened
    }

    function setFileName(filename) {
        // The previous book's texts, highlights and queued renders go,
        // whether it opened well or not.
        pdfDocumentModel.clearCache()
        pdfium.clearCache()
        if (searchPanelVisible)
            closeSearchPanel()
        Highlighting.updateHighlightings(null, pdfium)
        // The pages shown so far go before the document changes (see
        // reloadPages).
        gridView.model = null

        pdfium.setFilename(filename)
        // Only a book that opened is listed; while a failure shows, no entry is.
        if (pdfium.ready) {
            comboChooseBook(filename)
        } else {
            removeBookEntry(filename)
            bookBox.currentIndex = -1
        }
        haveContentsTable = pdfium.fillContentModel()
        hideContentsTable()
        scale = defaultScale
        currntFitType = PdfFitTypes.noFit
        horizontalOffset = 0
        title = filename
        // The cells take the new book's size before its rows come, so that
        // the first layout asks only for the pages it shows.
        if (pdfium.ready)
            setCellWidth(Math.floor(pageView.width * scale / columnsCount))
        flick.contentY = 0
        reloadPages()
        gridView.forceLayout()
        if (pdfium.ready) {
            loadFailureText = ""
            updateCellSize(1.0)
            var page = Math.max(0, Math.min(pdfium.getPageIndex(), pdfDocumentModel.pageCount() - 1))
            setCurrentPage(page)
            setCurrentContentYByPageIndex(page)
        } else {
            console.log("An error has been occur with file " + filename)
            loadFailureText = loadFailureReason(pdfium.loadStatus())
            currentPageIndex = 0
            flick.contentY = 0
            zoomBox.displayText = "100 %"
        }
        pageTotal.text = pdfDocumentModel.pageCount()
        updatePageField()
        raise()
        currentBookPath = filename
    }

    // ---- Books -----------------------------------------------------------

    function fileNameOf(path) {
        var parts = path.split("/")
        return parts[parts.length - 1]
    }

    function folderNameOf(path) {
        var parts = path.split("/")
        return parts.length > 1 ? parts[parts.length - 2] : ""
    }

    // Books of the same file name are told apart by their folder.
    function renameBookEntries() {
        var books = bookListModel.count - 1
        for (var i = 0; i < books; ++i) {
            var path = bookListModel.get(i).path
            var name = fileNameOf(path)
            for (var j = 0; j < books; ++j) {
                if (j !== i && fileNameOf(bookListModel.get(j).path) === name) {
                    name += " (" + folderNameOf(path) + ")"
                    break
                }
            }
            bookListModel.setProperty(i, "name", name)
        }
    }

    function bookEntryIndex(path) {
        for (var i = 0; i < bookListModel.count - 1; ++i) {
            if (bookListModel.get(i).path === path)
                return i
        }
        return -1
    }

    function comboChooseBook(path) {
        if (path === "")
            return
        var index = bookEntryIndex(path)
        if (index < 0) {
            bookListModel.insert(0, { "name": fileNameOf(path), "path": path })
            renameBookEntries()
            index = 0
        }
        bookBox.currentIndex = index
    }

    function removeBookEntry(path) {
        var index = bookEntryIndex(path)
        if (index >= 0) {
            bookListModel.remove(index)
            renameBookEntries()
        }
    }

    // The active book's entry, when the active book opened.
    function selectActiveBook() {
        if (pdfium.ready)
            comboChooseBook(pdfium.getActiveBookPath())
    }

    function openAnotherFile() {
        app.openExternalPdfDocument()
        // The dialog may have been cancelled.
        selectActiveBook()
    }

    function chooseBook(index) {
        var first = getFirstVisibleIndex()
        if (first >= 0)
            setCurrentPage(first)
        if (index === bookListModel.count - 1) {
            Qt.callLater(openAnotherFile)
            return
        }
        var path = bookListModel.get(index).path
        if (path !== pdfium.getActiveBookPath())
            app.bookChanged(path)
    }

    function closeActiveBook() {
        removeBookEntry(pdfium.getActiveBookPath())
        if (pdfium.closeActiveBook()) {
            app.bookChanged(pdfium.getActiveBookPath())
        } else if (bookListModel.count > 1) {
            // The failure of a book that did not open was shown: the books
            // that did stay open.
            app.bookChanged(bookListModel.get(0).path)
        } else {
            reloadPages()
            pdfViewerWindow.close()
            allBooksAreClosed()
        }
    }

    // The page list anew from the open document. The pages shown so far go
    // first: a delegate still being made, or still waiting for its image,
    // would ask for a page the document may not have.
    function reloadPages() {
        gridView.model = null
        pdfDocumentModel.updateModel()
        gridView.model = pdfDocumentModel
    }

    function minimize() {
        selectActiveBook()
        pdfViewerWindow.showMinimized()
        if (typeof rootWindow !== "undefined" && rootWindow) {
            rootWindow.visible = true
            var main = rootWindow.Window.window
            if (main) {
                main.show()
                main.raise()
                main.requestActivate()
            }
            rootWindow.forceActiveFocus()
        }
    }

    // ---- Current page ----------------------------------------------------

    function rowOf(index) {
        return Math.floor(index / columnsCount)
    }

    function maxContentY() {
        return Math.max(0, flick.contentHeight - flick.height)
    }

    function setContentY(y) {
        flick.contentY = Math.max(0, Math.min(y, maxContentY()))
    }

    function setCurrentPage(i) {
        if (i < 0)
            i = 0
        pdfium.setCurrentPage(i, pdfium.getActiveBookPath())
        currentPageIndex = i
        updateVerticalScroll(i)
        updatePageField()
    }

    // After a scroll of the user's (byUser), the first visible page becomes
    // the current page, whichever way the view went: the page of the topmost
    // row wholly in view, or, with no row wholly in view, of the row most in
    // view. Otherwise the view moved or changed size under a page chosen (by
    // number, contents, a search hit) or kept in its place: that page stays
    // current while its row is as much in view as any other, and the page
    // that fills most of the view takes over when it lies in another row.
    function checkTheCurrentPosition(byUser) {
        var most = getMostVisibleIndex(!byUser)
        if (most < 0 || most === currentPageIndex || (!byUser && rowOf(most) === rowOf(currentPageIndex)))
            return
        pdfium.setCurrentPage(most, currentBookPath)
        currentPageIndex = most
        updatePageField()
    }

    // The length of [from, to) that lies in [low, high).
    function overlap(from, to, low, high) {
        return Math.max(0, Math.min(to, high) - Math.max(from, low))
    }

    // The page with the largest area in view: first the row most in view
    // (on a tie the current page's row when keepCurrentRow, then the upper
    // one; rows wholly in view tie), then in that row the page most in view
    // (the left one on a tie); -1 when none shows.
    function getMostVisibleIndex(keepCurrentRow) {
        var cellWidth = gridView.cellWidth
        var cellHeight = gridView.cellHeight
        var count = gridView.count
        if (cellWidth <= 0 || cellHeight <= 0 || count <= 0)
            return -1
        var top = flick.contentY
        var bottom = top + flick.height
        var rows = Math.ceil(count / columnsCount)
        var bestRow = -1
        var bestHeight = 0
        for (var row = Math.max(0, Math.floor(top / cellHeight)); row < rows && row * cellHeight < bottom; ++row) {
            var shown = overlap(row * cellHeight, (row + 1) * cellHeight, top, bottom)
            if (shown > bestHeight
                    || (keepCurrentRow && shown === bestHeight && shown > 0 && row === rowOf(currentPageIndex))) {
                bestRow = row
                bestHeight = shown
            }
        }
        if (bestRow < 0)
            return -1
        var best = bestRow * columnsCount
        var bestWidth = -1
        for (var column = 0; column < columnsCount && bestRow * columnsCount + column < count; ++column) {
            var left = gridView.x + column * cellWidth
            var width = overlap(left, left + cellWidth, 0, pageView.width)
            if (width > bestWidth) {
                best = bestRow * columnsCount + column
                bestWidth = width
            }
        }
        return best
    }

    // The page at a point of the grid's content, from the cell size alone
    // (the grid creates the delegates of a new position only later); -1 when
    // there is none.
    function indexAt(x, y) {
        if (gridView.cellWidth <= 0 || gridView.cellHeight <= 0 || x < 0 || y < 0)
            return -1
        var column = Math.floor(x / gridView.cellWidth)
        if (column >= columnsCount)
            return -1
        var index = Math.floor(y / gridView.cellHeight) * columnsCount + column
        return index < gridView.count ? index : -1
    }

    function getFirstVisibleIndex() {
        for (var d = 0; d < gridView.width && d < gridView.height; d += 15) {
            var index = indexAt(gridView.contentX + d, gridView.contentY + d / 2)
            if (index >= 0)
                return index
        }
        return -1
    }

    function setCurrentContentYByPageIndex(i) {
        setContentY(rowOf(i) * gridView.cellHeight)
    }

    function updateVerticalScroll(i) {
        if (gridView.contentHeight <= 0)
            return
        var row = columnsCount === 2 ? (i - i % 2) / 2 : i
        setContentY(row * gridView.cellHeight)
    }

    function updatePageField() {
        pageField.text = Math.max(1, currentPageIndex + 1)
    }

    function goToPage(i) {
        setCurrentPage(i)
        setCurrentContentYByPageIndex(i)
    }

    function nextPage() {
        var next = currentPageIndex + columnsCount
        if (next < pdfDocumentModel.pageCount())
            goToPage(next)
    }

    function previousPage() {
        if (currentPageIndex - 1 >= 0)
            goToPage(currentPageIndex - 1)
    }

    function firstPage() {
        if (pdfDocumentModel.pageCount() <= 0)
            return
        goToPage(0)
        flick.contentY = 0
        gridView.forceLayout()
    }

    function lastPage() {
        var count = pdfDocumentModel.pageCount()
        if (count <= 0)
            return
        currentPageIndex = count - 1
        pdfium.setCurrentPage(count - 1, pdfium.getActiveBookPath())
        flick.contentY = maxContentY()
        updatePageField()
        flick.returnToBounds()
    }

    function pageFieldEntered() {
        var text = pageField.text.trim()
        if (/^[0-9]+$/.test(text)) {
            var number = parseInt(text, 10)
            if (number >= 1 && number <= pdfDocumentModel.pageCount())
                goToPage(number - 1)
            else
                updatePageField()
        }
        pageViewFocus.forceActiveFocus()
    }

    // ---- Cell size and zoom ------------------------------------------------

    function maxScale() {
        var cellDevicePixels = pageView.width / columnsCount * Screen.devicePixelRatio
        if (cellDevicePixels <= 0)
            return maxScaleLimit
        return Math.max(defaultScale, Math.min(maxScaleLimit, Math.floor(maxRenderWidth / cellDevicePixels * 10) / 10))
    }

    // Pages in view, and the row the grid keeps ready on each side.
    function visiblePageCount() {
        if (gridView.cellHeight <= 0)
            return 1
        return (Math.ceil(pageView.height / gridView.cellHeight) + 3) * columnsCount
    }

    // The page at fractions of the grid's content, as its index and the
    // fraction of its cell height that lies above y.
    function notePage(x, y) {
        var index = indexAt(x, y)
        var fraction = 0
        if (index >= 0 && gridView.cellHeight > 0)
            fraction = (y - rowOf(index) * gridView.cellHeight) / gridView.cellHeight
        return { "index": index, "fraction": fraction }
    }

    // The point of the pages that a change of the cell size keeps in its
    // place in the view, as a page, a fraction of its height and a place in
    // the view. The page being read keeps its place: where it covers the top
    // of the view, the point at the top stays there; lower in the view, its
    // top stays where it is. When it is not in view, the page at the top
    // keeps its point at the top. A change held back at the end of the
    // pages, where the view cannot go as far, is not lost to the next one:
    // while the view stays where a change put it, the next one takes that
    // change's point again (a panel opened and closed shows the view as it
    // was).
    function readingAnchor() {
        var cellHeight = gridView.cellHeight
        if (_keptAnchor && _keptAnchor.index === currentPageIndex && _keptAnchor.cellHeight === cellHeight)
            return { "index": _keptAnchor.index, "fraction": _keptAnchor.fraction, "place": _keptAnchor.place }
        var top = currentPageTop()
        if (top <= 0)
            return { "index": currentPageIndex, "fraction": -top / cellHeight, "place": 0 }
        if (top > 0)
            return { "index": currentPageIndex, "fraction": 0, "place": top }
        var noted = notePage(gridView.width / 3, gridView.contentY + 1)
        return { "index": noted.index, "fraction": Math.max(0, noted.fraction), "place": 0 }
    }

    // Sets the cell width (scene units) and the height that keeps page 0's
    // proportions; false when the provider refuses the width.
    function setCellWidth(cellWidth) {
        var cellHeight = pdfium.setCurrentCellWidth(cellWidth)
        if (cellHeight <= 0)
            return false
        gridView.cellWidth = cellWidth
        gridView.cellHeight = cellHeight
        gridView.width = cellWidth * columnsCount
        pdfium.setVisiblePageCount(visiblePageCount())
        return true
    }

    // Lays the pages out for the cells and columns set. The grid keeps the
    // first page it holds where it lay and lays the others out from that
    // one, so that after a change of the cell size or of the columns the
    // pages lie a row or more away from where their index puts them (the
    // grid's origin moves off 0), and the view shows other pages than the
    // ones it is scrolled to: the grid then makes its pages anew. The
    // caller puts the position back (the grid starts again at the top).
    function layOutPages() {
        gridView.forceLayout()
        if (Math.abs(gridView.originX) < 0.5 && Math.abs(gridView.originY) < 0.5)
            return
        gridView.model = null
        gridView.model = pdfDocumentModel
        gridView.forceLayout()
    }

    function updateCellSize(ratio) {
        if (ratio === undefined || !isFinite(ratio) || ratio <= 0)
            ratio = 1.0
        if (pageView.width <= 0 || !pdfium.ready)
            return
        __resizingInProgress = true
        var anchor = readingAnchor()
        var oldHeight = gridView.cellHeight
        var newWidth = Math.floor(pageView.width * scale / columnsCount)
        var newHeight = pdfium.setCurrentCellWidth(newWidth)
        if (newHeight <= 0) {
            __resizingInProgress = false
            return
        }
        if (oldHeight > 0 && gridView.contentHeight * newHeight / oldHeight < flick.contentY)
            flick.contentY = 0
        var y = flick.contentY
        gridView.cellWidth = newWidth
        gridView.cellHeight = newHeight
        gridView.width = newWidth * columnsCount
        fitPageOversizeValue = 0
        updateHorisontalScroll(ratio)
        layOutPages()
        y = Math.min(y, Math.max(0, gridView.contentHeight - 1))
        if (anchor.index >= 0)
            y = (rowOf(anchor.index) + anchor.fraction) * newHeight - anchor.place
        setContentY(y)
        gridView.contentY = flick.contentY
        anchor.cellHeight = newHeight
        _keptAnchor = anchor
        if (currntFitType === PdfFitTypes.noFit)
            zoomBox.displayText = Math.round(scale * 100) + " %"
        pdfium.setVisiblePageCount(visiblePageCount())
        __resizingInProgress = false
        checkTheCurrentPosition()
        refreshVisiblePages()
    }

    function updateCellSizeWidthScaling(ratio) {
        updateCellSize(ratio)
        updateHighlightings()
    }

    function updateCellSizeFitPage() {
        if (pageView.width <= 0 || pageView.height <= 0 || !pdfium.ready)
            return
        __resizingInProgress = true
        var noted = notePage(gridView.width / 3, gridView.contentY + gridView.height / 2)
        var cellHeight = Math.floor(gridView.height)
        var cellWidth = pdfium.setCurrentCellHeight(cellHeight)
        if (cellWidth <= 0) {
            __resizingInProgress = false
            return
        }
        if (cellWidth * columnsCount > pageView.width) {
            cellWidth = Math.floor(pageView.width / columnsCount)
            fitPageOversizeValue = Math.max(0, (cellHeight - pdfium.setCurrentCellWidth(cellWidth)) / 2)
        } else {
            fitPageOversizeValue = 0
            // Renders follow the cell, so pages stay sharp in this mode too.
            pdfium.setCurrentCellWidth(cellWidth)
        }
        var y = flick.contentY
        gridView.cellWidth = cellWidth
        gridView.cellHeight = cellHeight
        gridView.width = cellWidth * columnsCount
        horizontalOffset = 0
        layOutPages()
        setContentY(noted.index >= 0 ? rowOf(noted.index) * cellHeight : y)
        gridView.contentY = flick.contentY
        pdfium.setVisiblePageCount(visiblePageCount())
        __resizingInProgress = false
        checkTheCurrentPosition()
        refreshVisiblePages()
        updateHighlightings()
    }

    function horizontalOverflow() {
        return gridView.width - pageView.width
    }

    function updateHorisontalScroll(ratio) {
        var overflow = horizontalOverflow()
        if (overflow > 0) {
            var offset = horizontalOffset * ratio
            horizontalOffset = Math.max(-overflow / 2, Math.min(overflow / 2, offset))
        } else {
            horizontalOffset = 0
        }
        syncHorizontalBar()
    }

    // Puts the horizontal bar where the grid's offset is.
    function syncHorizontalBar() {
        var overflow = horizontalOverflow()
        if (overflow <= 0 || currntFitType === PdfFitTypes.fitToFullPage) {
            horizontalOffset = 0
            return
        }
        var along = Math.max(0, Math.min(1, 0.5 - horizontalOffset / overflow))
        _movingHorizontalBar = true
        horizontalBar.position = along * (1 - horizontalBar.size)
        _movingHorizontalBar = false
    }

    function horizontalBarMoved() {
        var overflow = horizontalOverflow()
        if (_movingHorizontalBar || overflow <= 0 || horizontalBar.size >= 1)
            return
        horizontalOffset = -overflow * (horizontalBar.position / (1 - horizontalBar.size) - 0.5)
    }

    function roundScale(value) {
        return Math.round(Math.round(value * 100) / 10) * 10 / 100
    }

    function setZoom(newScale) {
        newScale = Math.min(newScale, maxScale())
        var ratio = scale > 0 ? newScale / scale : 1.0
        scale = newScale
        updateCellSizeWidthScaling(ratio)
    }

    function leaveFitMode() {
        if (currntFitType === PdfFitTypes.noFit || pageView.width <= 0)
            return
        scale = gridView.cellWidth * columnsCount / pageView.width
        currntFitType = PdfFitTypes.noFit
    }

    function zoomIn() {
        leaveFitMode()
        if (scale >= maxScale())
            return
        setZoom(roundScale(scale + scaleStep))
    }

    function zoomOut() {
        if (scale <= 0.2 && currntFitType === PdfFitTypes.noFit)
            return
        leaveFitMode()
        if (scale <= 0.2)
            return
        setZoom(Math.max(0.1, roundScale(scale - scaleStep)))
    }

    function zoomBoxChosen(index) {
        var entry = zoomModel.get(index)
        if (entry.text === L10n.fitToWidth) {
            currntFitType = PdfFitTypes.fitPageToWidth
            console.log("Set fit to width mode")
            zoomBox.displayText = entry.text
            setZoom(entry.value / 100)
        } else if (entry.text === L10n.fitFullPage) {
            currntFitType = PdfFitTypes.fitToFullPage
            console.log("Set fit full page")
            zoomBox.displayText = entry.text
            updateCellSizeFitPage()
        } else {
            currntFitType = PdfFitTypes.noFit
            setZoom(entry.value / 100)
        }
    }

    function setColumns(value) {
        if (value === columnsCount)
            return
        var noted = pageBeingRead()
        if (columnsCount === 1 && value === 2)
            pdfium.clearPagesCache()
        var ratio = scale > 0 ? defaultScale / scale : 1.0
        columnsCount = value
        columnsBox.currentIndex = value === 2 ? 1 : 0
        scale = defaultScale
        if (currntFitType === PdfFitTypes.fitToFullPage)
            updateCellSizeFitPage()
        else
            updateCellSize(ratio)
        if (noted >= 0) {
            setCurrentPage(noted)
            if (columnsCount === 2) {
                setCurrentContentYByPageIndex(noted)
            } else {
                setContentY(rowOf(noted) * gridView.cellHeight - (flick.height - gridView.cellHeight) / 2)
                pdfium.checkTheImageVariant(noted)
            }
        }
        _keptAnchor = null
        updateHighlightings()
    }

    // Where the top of the current page lies in the view; NaN when none of
    // the page shows.
    function currentPageTop() {
        var cellHeight = gridView.cellHeight
        if (cellHeight <= 0 || currentPageIndex >= gridView.count)
            return NaN
        var top = rowOf(currentPageIndex) * cellHeight - flick.contentY
        return top < flick.height && top + cellHeight > 0 ? top : NaN
    }

    // The current page while any of it is in view (the page field names
    // it), otherwise the first visible page; -1 when no page shows.
    function pageBeingRead() {
        return isNaN(currentPageTop()) ? getFirstVisibleIndex() : currentPageIndex
    }

    // Visible pages whose cached image is too narrow for the cell now, or
    // missing, are rendered (again); each reloads when its render is
    // announced. Answers how many visible pages still wait for an image.
    function refreshVisiblePages() {
        var children = gridView.contentItem.children
        var top = gridView.contentY
        var bottom = top + gridView.height
        var waiting = 0
        for (var i = 0; i < children.length; ++i) {
            var child = children[i]
            if (child.pageIndex === undefined || !child.visible)
                continue
            if (child.y + child.height < top || child.y > bottom)
                continue
            pdfium.checkTheImageVariant(child.pageIndex)
            if (child.modelPageLink === "")
                ++waiting
        }
        if (waiting > 0)
            pageSweep.start()
        return waiting
    }

    // ---- Search ----------------------------------------------------------

    function updateHighlightings() {
        Highlighting.updateHighlightings(gridView, pdfium)
    }

    function createHighlighting(delegateItem, row) {
        Highlighting.createHighlighting(delegateItem, pdfium, row)
    }

    // A page that comes into view while a search runs gets its hits.
    function pageShown(pageLink) {
        if (searchText.text !== "")
            pdfium.makeTheHighlightings(pageLink)
    }

    // A hidden tree keeps no keys: they go back to the pages.
    function hideContentsTable() {
        if (contentsTree.activeFocus)
            pageViewFocus.forceActiveFocus()
        contentsTree.visible = false
    }

    // Shows or hides the table of contents beside the pages.
    function showContentsTable(show) {
        if (show && haveContentsTable)
            contentsTree.visible = true
        else
            hideContentsTable()
        Qt.callLater(updateHorisontalScroll, 1.0)
    }

    // Opens the search panel on the text, counts it and shows its first hit
    // from the current page on, as typing it and Enter do.
    function findText(text) {
        openSearchPanel()
        searchText.text = text
        searchText.countOnce()
        goToNextResult()
    }

    function openSearchPanel() {
        searchPanelVisible = true
        searchText.forceActiveFocus()
    }

    function closeSearchPanel() {
        searchText.text = ""
        searchPanelVisible = false
        countLine.text = ""
        pdfDocumentModel.setSearchString("", currentPageIndex)
        updateHighlightings()
        pdfium.clearHighlightingsCache()
    }

    function countTheTextString(text) {
        if (text !== "")
            pdfSearchEngine.doSearch(text)
        else
            countLine.text = ""
    }

    function showResult(result) {
        var x = Number(result.xPos)
        var y = Number(result.yPos)
        if (result.xPos === undefined || isNaN(x) || isNaN(y))
            return
        var page = result.currentPage
        pdfium.setCurrentPage(page, pdfium.getActiveBookPath())
        currentPageIndex = page
        updatePageField()
        var cellHeight = gridView.cellHeight
        var rowTop = rowOf(page) * cellHeight
        var pointY = rowTop + y * cellHeight
        var target = flick.contentY
        if (pointY < target || pointY > target + flick.height)
            target = pointY - flick.height / 2
        // The field names the hit's page: that page is the page in view, not
        // a strip of it at an edge of the view with the hit in it. Its row
        // comes whole into view where it fits, by the shorter way; a taller
        // row shows around the hit.
        target = Math.max(0, Math.min(target, maxContentY()))
        if (!rowMostInView(rowOf(page), target)) {
            if (cellHeight <= flick.height)
                target = rowTop < target ? rowTop : rowTop + cellHeight - flick.height
            else
                target = pointY - flick.height / 2
        }
        if (target !== flick.contentY) {
            _scrollingToHit = true
            setContentY(target)
            _scrollingToHit = false
        }
        Highlighting.moveHightlighting(page, result.currentSearchPos, gridView, pdfium)
    }

    // Whether no row has more of the view than the row given, with the view
    // at the position given.
    function rowMostInView(row, top) {
        var cellHeight = gridView.cellHeight
        if (cellHeight <= 0)
            return true
        var bottom = top + flick.height
        var shown = overlap(row * cellHeight, (row + 1) * cellHeight, top, bottom)
        var rows = Math.ceil(gridView.count / columnsCount)
        var first = Math.max(0, Math.floor(top / cellHeight))
        for (var other = first; other < rows && other * cellHeight < bottom; ++other) {
            if (overlap(other * cellHeight, (other + 1) * cellHeight, top, bottom) > shown)
                return false
        }
        return true
    }

    function goToNextResult() {
        if (searchText.text === "")
            return
        showResult(pdfDocumentModel.pointTheNextResult())
    }

    function goToPreviousResult() {
        if (searchText.text === "")
            return
        showResult(pdfDocumentModel.pointThePreviousResult())
    }

    // ---- Mouse -----------------------------------------------------------

    // The page under a point of the page view, and the point as fractions of
    // the page; null when there is none or the cell has no room.
    function pageAtPoint(x, y) {
        var gridX = x - gridView.x + gridView.contentX
        var gridY = y + gridView.contentY
        var index = indexAt(gridX, gridY)
        if (index < 0)
            return null
        var cellX = gridX - (index % columnsCount) * gridView.cellWidth
        var cellY = gridY - rowOf(index) * gridView.cellHeight
        var pageHeight = gridView.cellHeight - pageMargin - 2 * fitPageOversizeValue
        if (gridView.cellWidth <= 0 || pageHeight <= 0)
            return null
        var fx = cellX / gridView.cellWidth
        var fy = (cellY - fitPageOversizeValue) / pageHeight
        if (fx < 0 || fx > 1 || fy < 0 || fy > 1)
            return null
        return { "page": index, "point": Qt.point(fx, fy) }
    }

    function wheelTurned(delta) {
        if (delta === 0)
            return
        if (_wheelSum !== 0 && (delta > 0) !== (_wheelSum > 0))
            _wheelSum = 0
        _wheelSum += delta
        if (_wheelSum >= 120) {
            _wheelSum = 0
            previousPage()
        } else if (_wheelSum <= -120) {
            _wheelSum = 0
            nextPage()
        }
    }

    onActiveChanged: {
        console.log("test on active chagned; " + active)
        if (active && !_activeFirstTime) {
            _activeFirstTime = true
            if (transientParent) {
                width = transientParent.width
                height = transientParent.height
                WindowPlacement.fitIntoScreen(pdfViewerWindow)
            }
        }
    }

    // Shown again (the back-to-reader bar): the render thread was stopped
    // when the window closed.
    onVisibleChanged: {
        // Inside the screen, whatever the window manager would do with it
        // (told before the window shows).
        if (visible) {
            WindowPlacement.fitIntoScreen(pdfViewerWindow, !_placed)
            _placed = true
        }
        if (!visible)
            pdfium.clearTooltip()
        if (visible && pdfium.ready) {
            pdfium.startThePdfiumController()
            refreshVisiblePages()
        }
    }

    onHeightChanged: {
        if (currntFitType === PdfFitTypes.fitToFullPage)
            Qt.callLater(updateCellSizeFitPage)
    }

    onClosing: {
        pdfium.stopThePdfiumController()
        if (searchPanelVisible)
            closeSearchPanel()
    }

    // The render queue drops requests that newer ones overtake while the
    // view moves: pages still blank a moment later are asked for again.
    SceneTimer {
        id: pageSweep
        interval: 250
        onTriggered: {
            if (pdfViewerWindow.visible && pdfium.ready)
                pdfViewerWindow.refreshVisiblePages()
        }
    }

    ListModel {
        id: bookListModel
    }

    ListModel {
        id: zoomModel
        ListElement { text: "25 %"; value: 25 }
        ListElement { text: "50 %"; value: 50 }
        ListElement { text: "75 %"; value: 75 }
        ListElement { text: "100 %"; value: 100 }
        ListElement { text: "150 %"; value: 150 }
        ListElement { text: "200 %"; value: 200 }
    }

    Component.onCompleted: {
        bookListModel.append({ "name": L10n.open + " ...", "path": "" })
        zoomModel.append({ "text": L10n.fitToWidth, "value": 100 })
        zoomModel.append({ "text": L10n.fitFullPage, "value": 100 })
        var icons = {}
        icons[L10n.fitToWidth] = "qrc:///icons/fit-to-window-width.svg"
        icons[L10n.fitFullPage] = "qrc:///icons/fit-to-window-full-page.svg"
        zoomBox.itemIconsMap = icons
        zoomBox.currentIndex = 3
    }

    Connections {
        target: pdfSearchEngine
        function onSearchResults(resultsN) {
            countLine.text = resultsN + " results found"
        }
    }

    // ---- Keys ------------------------------------------------------------

    Shortcut {
        sequences: [StandardKey.Find]
        onActivated: pdfViewerWindow.openSearchPanel()
    }
    Shortcut {
        sequences: [StandardKey.FindNext]
        onActivated: pdfViewerWindow.goToNextResult()
    }
    Shortcut {
        sequences: [StandardKey.FindPrevious]
        onActivated: pdfViewerWindow.goToPreviousResult()
    }
    Shortcut {
        sequences: ["Ctrl+Right", "Right", StandardKey.MoveToNextPage]
        onActivated: {
            if (pdfViewerWindow.searchPanelVisible)
                pdfViewerWindow.goToNextResult()
            else
                pdfViewerWindow.nextPage()
        }
    }
    Shortcut {
        sequences: ["Ctrl+Left", "Left", StandardKey.MoveToPreviousPage]
        onActivated: {
            if (pdfViewerWindow.searchPanelVisible)
                pdfViewerWindow.goToPreviousResult()
            else
                pdfViewerWindow.previousPage()
        }
    }
    Shortcut {
        sequences: ["Ctrl+H", "Ctrl+D"]
        onActivated: pdfViewerWindow.firstPage()
    }
    Shortcut {
        sequence: "Ctrl+End"
        onActivated: pdfViewerWindow.lastPage()
    }

    // ---- Layout ----------------------------------------------------------

    // Sized by the window's own size and anchored rather than laid out: the
    // page view has its size as soon as the window has one, before the window
    // is first exposed, when a book is opened.
    Item {
        width: pdfViewerWindow.width
        height: pdfViewerWindow.height

        // Search panel.
        Rectangle {
            id: searchPanel
            objectName: "pdfSearchPanel"
            anchors.top: parent.top
            width: parent.width
            height: pdfViewerWindow.searchPanelVisible ? pdfViewerWindow.searchPanelHeight : 0
            visible: pdfViewerWindow.searchPanelVisible
            color: Theme.settingsControlsBackground
            clip: true

            Row {
                anchors.fill: parent
                leftPadding: 10
                spacing: 10

                SvgImageHDPI {
                    anchors.verticalCenter: parent.verticalCenter
                    width: pdfViewerWindow.btnsHeight
                    height: pdfViewerWindow.btnsHeight
                    source: "qrc:///icons/close_white.svg"

                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -4
                        cursorShape: Qt.PointingHandCursor
                        onClicked: pdfViewerWindow.closeSearchPanel()
                    }
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.findText
                    textFormat: Text.PlainText
                    color: "#ffffff"
                    font.family: Theme.montserrat
                    font.weight: Font.Medium
                    font.pixelSize: pdfViewerWindow.panelText
                }

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 200
                    height: 28
                    radius: 4
                    color: pdfViewerWindow.controlPanelColor

                    PdfSearchText {
                        id: searchText
                        objectName: "pdfSearchText"
                        anchors.fill: parent
                        color: pdfViewerWindow.textColor
                        onSearchTextEdited: {
                            pdfDocumentModel.setSearchString(text, pdfViewerWindow.currentPageIndex)
                            pdfViewerWindow.updateHighlightings()
                        }
                        onCountRequested: pdfViewerWindow.countTheTextString(text)
                        onNextRequested: pdfViewerWindow.goToNextResult()
                        onFocusGained: pdfViewerWindow.checkTheCurrentPosition()
                    }
                }

                ImageButton {
                    objectName: "previousHitButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon.source: "qrc:///icons/pdfviewer/chevron-left.svg"
                    icon.width: pdfViewerWindow.btnsHeight
                    icon.height: pdfViewerWindow.btnsHeight
                    enabled: searchText.text !== ""
                    opacity: enabled ? 1 : 0.4
                    onClicked: pdfViewerWindow.goToPreviousResult()
                }

                ImageButton {
                    objectName: "nextHitButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon.source: "qrc:///icons/pdfviewer/chevron-right.svg"
                    icon.width: pdfViewerWindow.btnsHeight
                    icon.height: pdfViewerWindow.btnsHeight
                    enabled: searchText.text !== ""
                    opacity: enabled ? 1 : 0.4
                    onClicked: pdfViewerWindow.goToNextResult()
                }

                Text {
                    id: countLine
                    objectName: "pdfSearchCount"
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    color: "#7e7e7e"
                    font.family: Theme.montserrat
                    font.weight: Font.Medium
                    font.pixelSize: 13
                }
            }
        }

        // Control panel.
        Rectangle {
            id: controlPanel
            anchors.top: searchPanel.bottom
            width: parent.width
            height: pdfViewerWindow.searchPanelHeight
            color: pdfViewerWindow.controlPanelColor

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: pdfViewerWindow.borderMargin
                spacing: 6

                Item {
                    objectName: "backToLibrary"
                    Layout.preferredWidth: libraryRow.implicitWidth
                    Layout.preferredHeight: 28

                    Row {
                        id: libraryRow
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6

                        SvgImageHDPI {
                            anchors.verticalCenter: parent.verticalCenter
                            width: pdfViewerWindow.btnsHeight
                            height: pdfViewerWindow.btnsHeight
                            source: "qrc:///icons/pdfviewer/chevron-down.svg"
                        }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: L10n.library
                            textFormat: Text.PlainText
                            color: "#ffffff"
                            font.family: Theme.montserrat
                            font.weight: Font.Medium
                            font.pixelSize: 13
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            var first = pdfViewerWindow.getFirstVisibleIndex()
                            if (first >= 0)
                                pdfViewerWindow.setCurrentPage(first)
                            pdfViewerWindow.minimize()
                        }
                    }
                }

                ImageButton {
                    objectName: "contentsButton"
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: pdfViewerWindow.btnsHeight
                    Layout.leftMargin: 10
                    visible: pdfViewerWindow.haveContentsTable
                    enabled: pdfViewerWindow.haveContentsTable
                    icon.source: contentsTree.visible ? "qrc:///icons/pdfviewer/list_active_red.svg"
                                                      : "qrc:///icons/pdfviewer/list.svg"
                    icon.width: 32
                    icon.height: pdfViewerWindow.btnsHeight
                    onClicked: pdfViewerWindow.showContentsTable(!contentsTree.visible)
                }

                ImageButton {
                    objectName: "searchButton"
                    Layout.leftMargin: 10
                    Layout.rightMargin: 10
                    icon.source: pdfViewerWindow.searchPanelVisible ? "qrc:///icons/pdfviewer/search_active_red.svg"
                                                                    : pdfViewerWindow.closedSearchPanelIcon
                    icon.width: pdfViewerWindow.btnsHeight
                    icon.height: pdfViewerWindow.btnsHeight
                    onClicked: {
                        if (pdfViewerWindow.searchPanelVisible)
                            pdfViewerWindow.closeSearchPanel()
                        else
                            pdfViewerWindow.openSearchPanel()
                    }
                }

                Rectangle {
                    Layout.preferredWidth: 38
                    Layout.preferredHeight: 26
                    radius: 4
                    color: Theme.settingsControlsBackground

                    TextInput {
                        id: pageField
                        objectName: "pageNumberField"
                        anchors.fill: parent
                        topPadding: 5
                        leftPadding: 5
                        text: "1"
                        color: "#ffffff"
                        font.family: Theme.montserrat
                        font.weight: Font.Medium
                        font.pixelSize: 13
                        selectByMouse: true
                        clip: true
                        Keys.onReturnPressed: pdfViewerWindow.pageFieldEntered()
                        Keys.onEnterPressed: pdfViewerWindow.pageFieldEntered()
                    }
                }

                Text {
                    text: L10n.of.toLowerCase()
                    textFormat: Text.PlainText
                    color: "#7e7e7e"
                    font.family: Theme.montserrat
                    font.weight: Font.Normal
                    font.pixelSize: 11
                }

                Text {
                    id: pageTotal
                    objectName: "pageTotal"
                    text: "0"
                    textFormat: Text.PlainText
                    color: "#ffffff"
                    font.family: Theme.montserrat
                    font.weight: Font.Medium
                    font.pixelSize: 13
                }

                ImageButton {
                    objectName: "previousPageButton"
                    icon.source: "qrc:///icons/pdfviewer/chevron-left.svg"
                    icon.width: pdfViewerWindow.btnsHeight
                    icon.height: pdfViewerWindow.btnsHeight
                    onClicked: {
                        pdfViewerWindow.previousPage()
                        pageViewFocus.forceActiveFocus()
                    }
                }

                ImageButton {
                    objectName: "nextPageButton"
                    icon.source: "qrc:///icons/pdfviewer/chevron-right.svg"
                    icon.width: pdfViewerWindow.btnsHeight
                    icon.height: pdfViewerWindow.btnsHeight
                    onClicked: {
                        pdfViewerWindow.nextPage()
                        pageViewFocus.forceActiveFocus()
                    }
                }

                Item {
                    Layout.fillWidth: true
                }

                ImageButton {
                    objectName: "zoomOutButton"
                    icon.source: "qrc:///icons/pdfviewer/search-minus.svg"
                    icon.width: pdfViewerWindow.btnsHeight
                    icon.height: pdfViewerWindow.btnsHeight
                    enabled: pdfViewerWindow.scale > 0.2 || pdfViewerWindow.currntFitType !== PdfFitTypes.noFit
                    opacity: enabled ? 1 : 0.4
                    onClicked: pdfViewerWindow.zoomOut()
                }

                ImageButton {
                    objectName: "zoomInButton"
                    icon.source: "qrc:///icons/pdfviewer/search-plus.svg"
                    icon.width: pdfViewerWindow.btnsHeight
                    icon.height: pdfViewerWindow.btnsHeight
                    enabled: pdfViewerWindow.scale < pdfViewerWindow.maxScale()
                             || pdfViewerWindow.currntFitType !== PdfFitTypes.noFit
                    opacity: enabled ? 1 : 0.4
                    onClicked: pdfViewerWindow.zoomIn()
                }

                ZoomComboBox {
                    id: zoomBox
                    objectName: "zoomBox"
                    // Every zoom shows whole, however narrow the window.
                    Layout.preferredWidth: Math.max(70, widthForZooms)
                    Layout.minimumWidth: Layout.preferredWidth
                    Layout.preferredHeight: 28
                    model: zoomModel
                    textRole: "text"
                    radius: 8
                    font.family: Theme.montserrat
                    font.weight: Font.Medium
                    font.pixelSize: 12
                    textColor: pdfViewerWindow.textColor
                    backgroundColor: Theme.settingsControlsBackground
                    backgroundHoveredColor: Theme.settingsControlsHoveredBg
                    separatorColor: "#303030"
                    shadowRadius: 5
                    shadowStrength: 0.5
                    onActivated: pdfViewerWindow.zoomBoxChosen(index)
                }

                RoundedComboBox {
                    id: bookBox
                    objectName: "bookBox"
                    Layout.preferredWidth: 200
                    // Below 150 only in the narrowest windows, so that the
                    // interface texts beside it keep their whole width (a
                    // book's name is elided in any case).
                    Layout.minimumWidth: 120
                    Layout.maximumWidth: 210
                    Layout.fillWidth: true
                    Layout.preferredHeight: 28
                    model: bookListModel
                    textRole: "name"
                    radius: 8
                    font.family: Theme.montserrat
                    font.weight: Font.Medium
                    font.pixelSize: 12
                    textColor: pdfViewerWindow.textColor
                    backgroundColor: Theme.settingsControlsBackground
                    backgroundHoveredColor: Theme.settingsControlsHoveredBg
                    separatorColor: "#303030"
                    shadowRadius: 5
                    shadowStrength: 0.5
                    onActivated: pdfViewerWindow.chooseBook(index)
                }

                RoundedComboBox {
                    id: columnsBox
                    objectName: "columnsBox"
                    // Wide enough for the longer of its two texts.
                    Layout.preferredWidth: Math.max(110, Math.ceil(Math.max(onePageMetrics.advanceWidth,
                                                                            twoPagesMetrics.advanceWidth))
                                                         + leftPadding + rightPadding)
                    Layout.preferredHeight: 28
                    model: [{ "text": L10n.onePage, "value": 1.0 }, { "text": L10n.twoPages, "value": 2.0 }]
                    textRole: "text"
                    radius: 8
                    font.family: Theme.montserrat
                    font.weight: Font.Medium
                    font.pixelSize: 12
                    textColor: pdfViewerWindow.textColor
                    backgroundColor: Theme.settingsControlsBackground
                    backgroundHoveredColor: Theme.settingsControlsHoveredBg
                    separatorColor: "#303030"
                    shadowRadius: 5
                    shadowStrength: 0.5
                    onActivated: pdfViewerWindow.setColumns(model[index].value)

                    TextMetrics {
                        id: onePageMetrics
                        font: columnsBox.font
                        text: L10n.onePage
                    }

                    TextMetrics {
                        id: twoPagesMetrics
                        font: columnsBox.font
                        text: L10n.twoPages
                    }
                }

                Text {
                    objectName: "closeBookButton"
                    // At least 40, and as wide as the text of any language.
                    Layout.preferredWidth: Math.max(40, implicitWidth)
                    Layout.rightMargin: 15
                    text: L10n.close
                    textFormat: Text.PlainText
                    color: "#ffffff"
                    font.family: Theme.montserrat
                    font.weight: Font.Medium
                    font.pixelSize: 13
                    elide: Text.ElideRight

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: pdfViewerWindow.closeActiveBook()
                    }
                }
            }
        }

        // The table of contents beside the pages; its edge can be dragged.
        Item {
            id: splitView
            anchors.top: controlPanel.bottom
            anchors.bottom: parent.bottom
            width: parent.width

            property real treeWidth: pdfViewerWindow.width * 0.3

            ContentsTableTreeView {
                id: contentsTree
                objectName: "contentsTree"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: visible ? Math.max(pdfViewerWindow.width * 0.3, Math.min(splitView.treeWidth, splitView.width - 100)) : 0
                visible: false
                model: pdfContentsModel
                onClicked: showPageOf(index)
                onActivated: showPageOf(index)

                function showPageOf(index) {
                    var page = Math.max(0, pdfContentsModel.userRoleData(index) - 1)
                    if (page < pdfDocumentModel.pageCount())
                        pdfViewerWindow.goToPage(page)
                }
            }

            Rectangle {
                id: splitHandle
                anchors.left: contentsTree.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: contentsTree.visible ? 4 : 0
                visible: contentsTree.visible
                color: "#303030"

                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -2
                    cursorShape: Qt.SplitHCursor
                    onPositionChanged: {
                        if (pressed)
                            splitView.treeWidth = Math.max(0, splitHandle.x + mouse.x)
                    }
                }
            }

            Rectangle {
                id: pageView
                objectName: "pageView"
                anchors.left: splitHandle.right
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                color: "#696969"
                clip: true

                // A percentage keeps meaning that share of the view's width,
                // like the width fit: the pages follow the view.
                onWidthChanged: {
                    if (pdfViewerWindow.currntFitType === PdfFitTypes.fitToFullPage)
                        Qt.callLater(pdfViewerWindow.updateCellSizeFitPage)
                    else
                        Qt.callLater(pdfViewerWindow.updateCellSizeWidthScaling, 1)
                }

                Item {
                    id: pageViewFocus
                    focus: true
                }

                GridView {
                    id: gridView
                    objectName: "pdfGridView"
                    model: pdfDocumentModel
                    enabled: pdfium.ready
                    height: pageView.height
                    width: pageView.width
                    x: Math.round((pageView.width - width) / 2 + pdfViewerWindow.horizontalOffset)
                    interactive: false
                    clip: true
                    // The row beyond each edge is made ready before it shows.
                    cacheBuffer: Math.max(0, cellHeight)
                    flow: GridView.FlowLeftToRight
                    highlightFollowsCurrentItem: false

                    delegate: PageDelegate {
                        highlighter: pdfViewerWindow
                        pageMargin: pdfViewerWindow.pageMargin
                    }

                }

                Text {
                    objectName: "loadFailure"
                    anchors.centerIn: parent
                    width: parent.width - 40
                    visible: pdfViewerWindow.loadFailureText !== ""
                    text: pdfViewerWindow.loadFailureText
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    color: "#ffffff"
                    font.family: Theme.montserrat
                    font.weight: Font.Medium
                    font.pixelSize: 14
                }

                Flickable {
                    id: flick
                    objectName: "pdfFlickable"
                    anchors.fill: parent
                    contentWidth: width
                    contentHeight: gridView.contentHeight
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true

                    // The grid follows; a scroll (not a resize) may make
                    // another page the current one. The user scrolls with the
                    // wheel or a drag, which move the view, or with the bar;
                    // the reader's own moves go to a page it names.
                    onContentYChanged: {
                        if (pdfViewerWindow.__resizingInProgress)
                            return
                        pdfViewerWindow._keptAnchor = null
                        gridView.contentY = contentY
                        pageSweep.restart()
                        if (!pdfViewerWindow._scrollingToHit)
                            pdfViewerWindow.checkTheCurrentPosition(moving || verticalBar.pressed)
                        if (searchText.durtyHighlightingsCache) {
                            searchText.durtyHighlightingsCache = false
                            pdfium.rebuildHighlightings()
                        }
                    }
                    onMovementEnded: {
                        if (pdfViewerWindow.currntFitType === PdfFitTypes.fitToFullPage)
                            pdfViewerWindow.updateCellSizeFitPage()
                    }

                    ScrollBar.vertical: ScrollBar {
                        id: verticalBar
                        objectName: "verticalScrollBar"
                        // Above the mouse area that covers the pages, which
                        // would take its presses.
                        z: 1
                        visible: pdfViewerWindow.currntFitType !== PdfFitTypes.fitToFullPage
                        policy: ScrollBar.AsNeeded
                    }

                    MouseArea {
                        id: pageMouse
                        objectName: "pageMouseArea"
                        parent: flick
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.LeftButton

                        onPositionChanged: {
                            linkTip.x = Math.min(mouse.x + 12, pageView.width - linkTip.width)
                            linkTip.y = Math.min(mouse.y + 16, pageView.height - linkTip.height)
                            if (flick.flicking || flick.dragging)
                                return
                            var hit = pdfViewerWindow.pageAtPoint(mouse.x, mouse.y)
                            if (hit)
                                pdfium.requestLinkAtPoint(hit.page, hit.point)
                        }
                        onExited: pdfium.clearTooltip()
                        onClicked: {
                            pageViewFocus.forceActiveFocus()
                            if (pageField.text !== String(pdfViewerWindow.currentPageIndex + 1))
                                pdfViewerWindow.updatePageField()
                            var hit = pdfViewerWindow.pageAtPoint(mouse.x, mouse.y)
                            if (hit)
                                pdfium.openLinkAtPoint(hit.page, hit.point)
                        }
                        onWheel: {
                            if (pdfViewerWindow.currntFitType === PdfFitTypes.fitToFullPage) {
                                pdfViewerWindow.wheelTurned(wheel.angleDelta.y)
                                wheel.accepted = true
                            } else {
                                wheel.accepted = false
                            }
                        }
                    }
                }

                ScrollBar {
                    id: horizontalBar
                    objectName: "horizontalScrollBar"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    orientation: Qt.Horizontal
                    visible: pdfViewerWindow.horizontalOverflow() > 0
                             && pdfViewerWindow.currntFitType !== PdfFitTypes.fitToFullPage
                    policy: ScrollBar.AlwaysOn
                    size: gridView.width > 0 ? Math.min(1, pageView.width / gridView.width) : 1
                    onPositionChanged: pdfViewerWindow.horizontalBarMoved()
                    onSizeChanged: pdfViewerWindow.syncHorizontalBar()
                }

                // The web address of the link under the mouse, as plain text.
                Rectangle {
                    id: linkTip
                    objectName: "linkToolTip"
                    visible: pdfium.tooltipstrReady && pageMouse.containsMouse
                    width: Math.min(tipText.implicitWidth + 12, pageView.width)
                    height: tipText.implicitHeight + 8
                    color: "#ffffe1"
                    border.color: "#7e7e7e"
                    z: 10

                    Text {
                        id: tipText
                        anchors.centerIn: parent
                        width: parent.width - 12
                        text: pdfium.tooltipstr
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: "#232323"
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}
