import QtQuick 2.15
import QtTest 1.15
import L10n 1.0
import LibraryModelData 1.0
import "plaintext.js" as PlainText

RootSceneCase {
    name: "StatusBar"

    property Item bar: null
    property var timer: null

    function init() {
        resetStandIns()
        errorsListModel.clear()
    }

    function initBar() {
        createRoot(true)
        bar = findChild(scene, "statusBar")
        timer = findChild(bar, "statusBarFinishTimer")
        verify(bar && timer)
        compare(bar.visible, false)
    }

    // What the program does on each of these events, as the tests name them:
    // an error enters the error list and is announced; the work of a scan or
    // a migration starts or finishes; the user closes or opens the bar; a
    // refresh ends; the user signs out or in. "until" waits for an error to
    // be back.
    function step(name) {
        var words = name.split(" ")
        switch (words[0]) {
        case "error":
            // As the application adds a failed save: a general error, its
            // text as the bar's text.
            errorsListModel.addError(LibraryErrorType.GeneralError, words[1], -1)
            errorsListModel.errorAdded(words[1])
            break
        case "download":
            errorsListModel.addError(LibraryErrorType.DownloadError, "Connection closed", -1)
            downloadManager.downloadFailedForItem(null, "Connection closed")
            break
        case "refresh":
            if (words[1] === "error") {
                errorsListModel.addError(LibraryErrorType.RefreshLibraryError, "", -1)
                errorsListModel.errorAdded(L10n.errorRefreshingLibrary)
            } else {
                app.remoteAPI.finishRefresh(words[1] === "succeeds")
            }
            break
        case "start":
            if (words[1] === "scan")
                app.libraryScanningStarted()
            else
                app.dataMigrationStarted()
            break
        case "finish":
            if (words[1] === "scan")
                app.libraryScanningFinished()
            else
                app.dataMigrationFinished()
            break
        case "close":
            mouseClick(findChild(bar, "statusBarCloseIcon"))
            break
        case "open":
            mouseClick(bar, 10, 20)
            break
        case "sign":
            app.remoteAPI.loggedIn = words[1] === "in"
            break
        case "until":
            // The error named is back on the bar.
            compareTheEnd(words[1])
            break
        default:
            fail("no such step: " + name)
        }
    }

    function run(steps) {
        for (var i = 0; i < steps.length; ++i)
            step(steps[i])
    }

    // The bar ends showing the error with this text, or hidden for "".
    function compareTheEnd(shows) {
        if (shows === "") {
            tryCompare(bar, "visible", false)
        } else {
            tryCompare(bar, "state", "error")
            compare(bar.visible, true)
            compare(bar.text, shows)
            verify(Qt.colorEqual(bar.color, "#d51c1c"))
        }
        compare(timer.running, false)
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

    // An error the user has not seen stays reachable: a scan or a migration
    // that follows takes the bar for its message, and when the message goes,
    // after the delay or closed by the user, the error is back on the red bar,
    // which opens the error list.
    function test_anErrorComesBackWhenTheWorkMessageGoes_data() {
        var rows = []
        var errors = [{ name: "save failed", step: "error Full", text: "Full", kind: "Full", message: "" },
                      { name: "download failed", step: "download", text: L10n.someFilesFailedToDownload,
                        kind: L10n.downloadError, message: "Connection closed" }]
        var works = [{ name: "scan", state: "folderScanner", text: L10n.scanningDestinationFolder },
                     { name: "migration", state: "dataMigration", text: L10n.migratingData }]
        for (var e = 0; e < errors.length; ++e) {
            for (var w = 0; w < works.length; ++w) {
                for (var closed = 0; closed < 2; ++closed) {
                    rows.push({ tag: errors[e].name + ", " + works[w].name + (closed ? ", closed" : ", finished"),
                                error: errors[e], work: works[w], closed: closed === 1 })
                }
            }
        }
        return rows
    }

    function test_anErrorComesBackWhenTheWorkMessageGoes(data) {
        initBar()
        step(data.error.step)
        compare(bar.text, data.error.text)
        step("start " + data.work.name)
        compare(bar.visible, true)
        compare(bar.state, data.work.state)
        compare(bar.text, data.work.text)
        verify(Qt.colorEqual(bar.color, "#232323"))

        if (data.closed) {
            step("close")
            compareTheEnd(data.error.text)
            // The work's end, heard after the message was closed, leaves the error.
            step("finish " + data.work.name)
        } else {
            step("finish " + data.work.name)
            compare(timer.interval, 2500)
            compare(bar.state, data.work.state)
            tryCompare(bar, "state", "error", 5000)
        }
        compareTheEnd(data.error.text)

        step("open")
        compare(bar.visible, false)
        var dialog = latePart("errorsListDialog")
        tryCompare(dialog, "opened", true)
        var list = findChild(dialog, "errorsList")
        tryCompare(list, "count", 1)
        tryVerify(function() { return list.itemAtIndex(0) !== null })
        compare(findChild(list.itemAtIndex(0), "errorKind").text, data.error.kind)
        compare(findChild(list.itemAtIndex(0), "errorMessage").text, data.error.message)
    }

    // Which error comes back, if any, when the last work message goes. The
    // delay is shortened: what the bar ends with is the point here.
    function test_whichErrorComesBack_data() {
        return [
            // A later error replaces the covered one.
            { tag: "later error while a scan shows", shows: "Second",
              steps: ["error First", "start scan", "error Second", "start scan", "finish scan"] },
            { tag: "later download error while a migration shows", shows: L10n.someFilesFailedToDownload,
              steps: ["error First", "start migration", "download", "start scan", "finish scan"] },
            { tag: "later error after the first came back", shows: "Second",
              steps: ["error First", "start scan", "close", "error Second", "start migration",
                      "finish migration"] },
            // Work after work keeps the one error.
            { tag: "scan, then scan", shows: "First",
              steps: ["error First", "start scan", "finish scan", "start scan", "finish scan"] },
            { tag: "scan, then migration", shows: "First",
              steps: ["error First", "start scan", "finish scan", "start migration", "finish migration"] },
            { tag: "migration, then scan", shows: "First",
              steps: ["error First", "start migration", "finish migration", "start scan", "finish scan"] },
            { tag: "migration within a scan", shows: "First",
              steps: ["error First", "start scan", "start migration", "finish migration", "finish scan"] },
            { tag: "scan closed, then migration", shows: "First",
              steps: ["error First", "start scan", "close", "start migration", "finish migration"] },
            // An error the user opened or closed is gone.
            { tag: "opened, then scan", shows: "",
              steps: ["error First", "open", "start scan", "finish scan"] },
            { tag: "closed, then scan", shows: "",
              steps: ["error First", "close", "start scan", "finish scan"] },
            { tag: "closed after it came back, then migration", shows: "",
              steps: ["error First", "start scan", "finish scan", "until First", "close", "start migration",
                      "finish migration"] },
            { tag: "opened after it came back, then scan", shows: "",
              steps: ["error First", "start migration", "close", "open", "start scan", "finish scan"] },
            // A successful refresh takes back its own error, covered or not.
            { tag: "refresh error, then a good refresh", shows: "",
              steps: ["refresh error", "start scan", "refresh succeeds", "finish scan"] },
            { tag: "refresh error, then a failed refresh", shows: L10n.errorRefreshingLibrary,
              steps: ["refresh error", "start scan", "refresh fails", "finish scan"] },
            { tag: "another error, then a good refresh", shows: "First",
              steps: ["error First", "start scan", "refresh succeeds", "finish scan"] },
            // Signing out drops everything.
            { tag: "signed out and in again", shows: "",
              steps: ["error First", "start scan", "sign out", "sign in", "start scan", "finish scan"] }
        ]
    }

    function test_whichErrorComesBack(data) {
        initBar()
        bar.finishDelay = 50
        run(data.steps)
        compareTheEnd(data.shows)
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
