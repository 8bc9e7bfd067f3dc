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

    function dock() {
        var item = findChild(scene, "mainSceneDock")
        verify(item)
        return item
    }

    // The main scene made ahead while signed out, complete and drawn once.
    function waitForTheMainSceneMadeAhead() {
        tryVerify(function() { return scene.mainSceneIncubator !== null
                                      && scene.mainSceneIncubator.status === Component.Ready })
        tryCompare(dock(), "visible", false)
        compare(dock().children.length, 1)
        return dock().children[0]
    }

    // While signed out the next main scene is made ahead, hidden and
    // nameless; the sign-in puts that very scene on the stack, where it
    // takes input, follows the stack's size and shows the first-login notice.
    function test_signInShowsTheMainSceneMadeAhead() {
        createRoot(false)
        var madeAhead = waitForTheMainSceneMadeAhead()
        compare(madeAhead.visible, false)
        compare(findChild(scene, "mainScreen"), null)
        compare(currentName(), "loginWindow")

        app.remoteAPI.loggedIn = true
        compare(stack.busy, false)
        compare(stack.depth, 1)
        verify(stack.currentItem === madeAhead)
        compare(currentName(), "mainScreen")
        compare(madeAhead.visible, true)
        compare(dock().children.length, 0)

        scene.width = 1000
        compare(madeAhead.width, 1000)
        compare(madeAhead.height, stack.height)

        scene.showFirstLoginInfo()
        compare(findChild(madeAhead, "firstLoginPanel").visible, true)

        mouseClick(findChild(madeAhead, "settingsButton"))
        waitForStack()
        compare(currentName(), "settingsWindow")
    }

    // While signed out, a row and a tile with their picture are drawn with
    // the main scene made ahead, under it, so that the renderer has their
    // materials before the library's rows first show; they go at the sign-in.
    function test_sampleRowsDrawnWithTheMainSceneMadeAhead() {
        createRoot(false)
        var sample = findChild(scene, "sampleRows")
        verify(sample)
        // Complete when its frames end.
        var drawnComplete = []
        var watch = function() {
            if (!sample.visible)
                drawnComplete.push(sample.status === Loader.Ready && !sample.item.pictureLoading
                                   && findChild(sample.item, "rowCard") !== null
                                   && findChild(sample.item, "tileClickArea") !== null)
        }
        sample.visibleChanged.connect(watch)
        waitForTheMainSceneMadeAhead()
        sample.visibleChanged.disconnect(watch)
        compare(drawnComplete, [true])
        compare(sample.visible, false)

        app.remoteAPI.loggedIn = true
        compare(sample.item, null)
    }

    // Sign-ins and sign-outs in a row, each while the next main scene is
    // still being made: every sign-in shows a complete main scene, and no
    // scene is left behind.
    function test_signInWhileTheMainSceneIsStillBeingMade() {
        createRoot(true)
        var scenes = [stack.currentItem]
        for (var round = 0; round < 3; ++round) {
            app.remoteAPI.loggedIn = false
            compare(stack.depth, 1)
            compare(currentName(), "loginWindow")
            compare(scene.mainSceneIncubator.status, Component.Loading)

            app.remoteAPI.loggedIn = true
            compare(stack.busy, false)
            compare(stack.depth, 1)
            compare(currentName(), "mainScreen")
            verify(findChild(stack.currentItem, "libraryListView"))
            verify(scenes.indexOf(stack.currentItem) < 0)
            scenes.push(stack.currentItem)
            compare(scene.mainSceneIncubator, null)
        }
        app.remoteAPI.loggedIn = false
        waitForTheMainSceneMadeAhead()
    }

    // The program can end while the next main scene is being made: the root
    // going away ends its creation, which the engine would otherwise find
    // unfinished at its own end.
    function test_rootGoneWhileTheMainSceneIsBeingMade() {
        createRoot(true)
        app.remoteAPI.loggedIn = false
        compare(scene.mainSceneIncubator.status, Component.Loading)
        verify(sceneTest.incubatingObjects() > 0)
        var gone = stack
        scene.destroy()
        scene = null
        stack = null
        tryVerify(function() { return gone.objectName === undefined }, 5000, "the root was not deleted")
        compare(sceneTest.incubatingObjects(), 0)
    }

    // A dialog asked for at once after the sign-in opens with its contents.
    function test_dialogOpensAtOnceAfterTheSignIn() {
        createRoot(false)
        waitForTheMainSceneMadeAhead()
        app.remoteAPI.loggedIn = true
        var bar = findChild(scene, "statusBar")
        bar.showError("failed")
        mouseClick(bar, 10, 20)
        var dialog = findChild(scene, "errorsListDialog")
        tryCompare(dialog, "opened", true)
        verify(dialog.contentItem.visible)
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
        latePart("pdfViewer").allBooksAreClosed()
        compare(bar.visible, false)
    }

    function test_backToReaderBarShowsTheReader() {
        createRoot(true)
        var bar = findChild(scene, "backToReaderBar")
        var reader = latePart("pdfViewer")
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
