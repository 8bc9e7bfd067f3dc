import QtQuick 2.15
import QtTest 1.15
import L10n 1.0
import "plaintext.js" as PlainText

RootSceneCase {
    name: "StatusBar"

    property Item bar: null
    property var timer: null

    function initBar() {
        createRoot(true)
        bar = findChild(scene, "statusBar")
        timer = findChild(bar, "statusBarFinishTimer")
        verify(bar && timer)
        compare(bar.visible, false)
    }

    function test_statesAndTheirEvents_data() {
        return [
            { tag: "download failed", event: function() { downloadManager.downloadFailedForItem(null, "x") },
              state: "error", text: L10n.someFilesFailedToDownload, color: "#d51c1c" },
            { tag: "error added", event: function() { errorsListModel.errorAdded("<i>Refused</i>") },
              state: "error", text: "<i>Refused</i>", color: "#d51c1c" },
            { tag: "scan with UI", event: function() { app.libraryScanningStarted() },
              state: "folderScanner", text: L10n.scanningDestinationFolder, color: "#232323" },
            { tag: "migration", event: function() { app.dataMigrationStarted() },
              state: "dataMigration", text: L10n.migratingData, color: "#232323" }
        ]
    }

    function test_statesAndTheirEvents(data) {
        initBar()
        data.event()
        compare(bar.visible, true)
        compare(bar.state, data.state)
        compare(bar.text, data.text)
        verify(Qt.colorEqual(bar.color, data.color))
        compare(findChild(bar, "statusBarText").textFormat, Text.PlainText)
    }

    // An error's text from the store shows as it stands.
    function test_storeTextShowsAsItStands() {
        initBar()
        fetchLog.clear()
        errorsListModel.errorAdded(PlainText.markup)
        verify(PlainText.showsPlain(findChild(bar, "statusBarText"), PlainText.markup))
        wait(50)
        compare(fetchLog.addresses(), [])
    }

    function test_refreshFailureGoesAfterASuccessfulRefresh_data() {
        return [
            { tag: "refresh failure, then success", error: L10n.errorRefreshingLibrary, success: true,
              visible: false },
            { tag: "refresh failure, then failure", error: L10n.errorRefreshingLibrary, success: false,
              visible: true },
            { tag: "another error, then success", error: L10n.someFilesFailedToDownload, success: true,
              visible: true }
        ]
    }

    function test_refreshFailureGoesAfterASuccessfulRefresh(data) {
        initBar()
        errorsListModel.errorAdded(data.error)
        compare(bar.visible, true)
        app.remoteAPI.finishRefresh(data.success)
        compare(bar.visible, data.visible)
        if (data.visible)
            compare(bar.text, data.error)
    }

    function test_scanWithoutUIShowsNothing() {
        initBar()
        app.folderScanner.withUI = false
        app.libraryScanningStarted()
        compare(bar.visible, false)
    }

    function test_finishHidesAfterTheDelay_data() {
        return [
            { tag: "scan", start: function() { app.libraryScanningStarted() },
              finish: function() { app.libraryScanningFinished() } },
            { tag: "migration", start: function() { app.dataMigrationStarted() },
              finish: function() { app.dataMigrationFinished() } }
        ]
    }

    function test_finishHidesAfterTheDelay(data) {
        initBar()
        data.start()
        compare(timer.running, false)
        data.finish()
        compare(timer.interval, 2500)
        compare(timer.running, true)
        compare(bar.visible, true)
        tryCompare(bar, "visible", false, 4000)
    }

    // A finish of the other kind of work starts no timer.
    function test_finishOfAnotherStateIsIgnored() {
        initBar()
        app.dataMigrationStarted()
        app.libraryScanningFinished()
        compare(timer.running, false)
    }

    function test_theTimerNeverHidesAnError() {
        initBar()
        app.libraryScanningStarted()
        app.libraryScanningFinished()
        compare(timer.running, true)
        errorsListModel.errorAdded("later")
        compare(bar.state, "error")
        // Whenever the timer fires now, the error stays.
        timer.triggered()
        compare(bar.visible, true)
        compare(bar.state, "error")
    }

    function test_theLaterEventDecides() {
        initBar()
        downloadManager.downloadFailedForItem(null, "x")
        app.libraryScanningStarted()
        compare(bar.state, "folderScanner")
        errorsListModel.errorAdded("again")
        compare(bar.state, "error")
    }

    function test_closeIconHides() {
        initBar()
        errorsListModel.errorAdded("x")
        mouseClick(findChild(bar, "statusBarCloseIcon"))
        compare(bar.visible, false)
    }

    function test_clickOutsideErrorDoesNothing() {
        initBar()
        app.dataMigrationStarted()
        mouseClick(bar, 10, 20)
        compare(bar.visible, true)
        compare(latePart("errorsListDialog").visible, false)
    }

    function test_statusBarCoversTheBackToReaderBar() {
        initBar()
        app.thePdfBookIsOpened()
        errorsListModel.errorAdded("x")
        var back = findChild(scene, "backToReaderBar")
        compare(back.visible, true)
        compare(bar.y, back.y)
        verify(bar.z >= back.z)
        var order = []
        for (var i = 0; i < scene.children.length; ++i)
            order.push(scene.children[i])
        verify(order.indexOf(bar) > order.indexOf(back))
    }
}
