import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15

RootSceneCase {
    name: "Navigation"

    function test_initialSceneFollowsTheLogin_data() {
        return [
            { tag: "signed in", loggedIn: true, scene: "mainScreen" },
            { tag: "signed out", loggedIn: false, scene: "loginWindow" }
        ]
    }

    function test_initialSceneFollowsTheLogin(data) {
        createRoot(data.loggedIn)
        compare(stack.depth, 1)
        compare(currentName(), data.scene)
    }

    function test_signInReplacesTheTopSceneWithoutTransition() {
        createRoot(false)
        var login = stack.currentItem
        app.remoteAPI.loggedIn = true
        compare(stack.busy, false)
        compare(stack.depth, 1)
        compare(currentName(), "mainScreen")
        verify(stack.currentItem !== login)
    }

    function test_signOutFromTheSettingsLeavesOnlyTheSignIn() {
        createRoot(true)
        var bar = findChild(scene, "statusBar")
        bar.showError("failed")
        scene.showSettings()
        waitForStack()
        compare(stack.depth, 2)
        compare(currentName(), "settingsWindow")

        stack.currentItem.logoutClicked()
        compare(app.calls, ["doLogout()"])
        compare(stack.busy, false)
        compare(stack.depth, 1)
        compare(currentName(), "loginWindow")
        compare(bar.visible, false)
    }

    function test_settingsGoBackPops() {
        createRoot(true)
        scene.showSettings()
        waitForStack()
        stack.currentItem.goBack()
        waitForStack()
        compare(stack.depth, 1)
        compare(currentName(), "mainScreen")
    }

    function test_headPanelSettingsButtonPushesTheSettings() {
        createRoot(true)
        mouseClick(findChild(scene, "settingsButton"))
        waitForStack()
        compare(currentName(), "settingsWindow")
    }

    function test_staleRowOpensNothing() {
        createRoot(true)
        onlineLibrary.count = 50
        scene.openBookDetailsSource(50)
        waitForStack()
        compare(stack.depth, 1)
        compare(currentName(), "mainScreen")
        compare(app.useBookDetailsProductSource, false)
        compare(bookDetailsProductSource.calls, [])
    }

    function test_detailsArePushedOverTheMainScene() {
        createRoot(true)
        scene.openBookDetails(2)
        waitForStack()
        compare(stack.depth, 2)
        compare(currentName(), "bookDetails")
        // View row 2 is library row 102.
        compare(stack.currentItem.bookIndex, 102)
        compare(app.useBookDetailsProductSource, true)
        compare(bookDetailsProductSource.calls, ["setProductId(1102)"])

        stack.currentItem.goBack()
        compare(app.useBookDetailsProductSource, false)
        waitForStack()
        compare(stack.depth, 1)
        compare(currentName(), "mainScreen")
    }

    function test_detailsReplaceTheSettings() {
        createRoot(true)
        scene.showSettings()
        waitForStack()
        scene.openBookDetailsSource(5)
        waitForStack()
        compare(stack.depth, 2)
        compare(currentName(), "bookDetails")
        compare(stack.currentItem.bookIndex, 5)

        stack.currentItem.goBack()
        waitForStack()
        compare(stack.depth, 1)
        compare(currentName(), "mainScreen")
        compare(app.useBookDetailsProductSource, false)
    }

    // A details scene replacing another keeps the product source; two
    // details scenes never stack.
    function test_detailsReplaceDetailsAndKeepTheSource() {
        createRoot(true)
        scene.openBookDetailsSource(1)
        waitForStack()
        var first = stack.currentItem
        scene.openBookDetailsSource(2)
        waitForStack()
        compare(stack.depth, 2)
        verify(stack.currentItem !== first)
        compare(stack.currentItem.bookIndex, 2)
        compare(app.useBookDetailsProductSource, true)
        compare(scene.bookDetailsScenes, 1)
        compare(bookDetailsProductSource.calls, ["setProductId(1001)", "setProductId(1002)"])
    }

    // Signing out while a product shows leaves no stale source.
    function test_signOutFromTheDetailsResetsTheSource() {
        createRoot(true)
        scene.openBookDetailsSource(1)
        waitForStack()
        compare(app.useBookDetailsProductSource, true)
        app.remoteAPI.loggedIn = false
        compare(currentName(), "loginWindow")
        tryCompare(app, "useBookDetailsProductSource", false)
        compare(scene.bookDetailsScenes, 0)
    }

    function test_firstLoginInfoGoesToTheMainSceneAtTheBottom() {
        createRoot(true)
        scene.showSettings()
        waitForStack()
        // Hidden under the settings, so its own flag tells.
        var panel = findChild(stack.get(0), "mainViewsPanel")
        compare(panel.firstLoginVisible, false)
        scene.showFirstLoginInfo()
        compare(panel.firstLoginVisible, true)
        stack.currentItem.goBack()
        waitForStack()
        compare(findChild(stack.currentItem, "firstLoginPanel").visible, true)
    }

    function test_firstLoginInfoIgnoredBySignIn() {
        createRoot(false)
        scene.showFirstLoginInfo()
        compare(currentName(), "loginWindow")
    }

    function test_shiftOOpensAnExternalDocument_data() {
        return [
            { tag: "Shift+O", modifiers: Qt.ShiftModifier, calls: ["openExternalPdfDocument()"] },
            { tag: "O", modifiers: Qt.NoModifier, calls: [] }
        ]
    }

    function test_shiftOOpensAnExternalDocument(data) {
        createRoot(true)
        scene.forceActiveFocus()
        keyClick(Qt.Key_O, data.modifiers)
        compare(app.calls, data.calls)
    }

    function test_errorListOpensFromTheStatusBar() {
        createRoot(true)
        var bar = findChild(scene, "statusBar")
        bar.showError("failed")
        mouseClick(bar, 10, 20)
        compare(bar.visible, false)
        tryCompare(findChild(scene, "errorsListDialog"), "opened", true)
    }

    function test_backToReaderBarFollowsTheReader() {
        createRoot(true)
        var bar = findChild(scene, "backToReaderBar")
        compare(bar.visible, false)
        app.thePdfBookIsOpened()
        compare(bar.visible, true)
        findChild(scene, "pdfViewer").allBooksAreClosed()
        compare(bar.visible, false)
    }

    function test_backToReaderBarShowsTheReader() {
        createRoot(true)
        var bar = findChild(scene, "backToReaderBar")
        var reader = findChild(scene, "pdfViewer")
        app.thePdfBookIsOpened()
        scene.forceActiveFocus()
        mouseClick(bar)
        tryCompare(reader, "visible", true)
        compare(scene.activeFocus, false)
        // The window's own close keeps the books open: the bar stays.
        reader.close()
        compare(bar.visible, true)
        reader.allBooksAreClosed()
        compare(bar.visible, false)
    }
}
