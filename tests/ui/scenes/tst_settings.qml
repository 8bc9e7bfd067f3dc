import QtQuick 2.15
import QtTest 1.15
import L10n 1.0

// The settings scene over the real settings object: what each control starts
// at, what Save writes and stores, the refused folder, the restart notice, the
// viewer choice that is written only when clicked, and the folder chooser.
RootSceneCase {
    id: testCase
    name: "Settings"

    property var settingsScene: null

    SignalSpy {
        id: viewerWrites
        signalName: "useInternalViewerChanged"
    }

    SignalSpy {
        id: localeChanges
        signalName: "localeChanged"
    }

    // The settings scene on top of a signed-in root.
    function openSettings() {
        if (!scene)
            createRoot(true)
        scene.showSettings()
        waitForStack()
        compare(currentName(), "settingsWindow")
        settingsScene = stack.currentItem
        return settingsScene
    }

    function control(name) {
        var item = findChild(settingsScene, name)
        verify(item, name)
        return item
    }

    // Chooses an entry of a box as the user does: opens its list and clicks it.
    function choose(boxName, index) {
        var box = control(boxName)
        mouseClick(box)
        tryCompare(box.popup, "opened", true)
        var list = box.popup.contentItem
        tryVerify(function() { return list.itemAtIndex(index) !== null }, 5000, boxName + " entry " + index)
        var entry = list.itemAtIndex(index)
        mouseClick(entry)
        tryCompare(box.popup, "visible", false)
        compare(box.currentIndex, index)
    }

    function indexOfLocale(name) {
        return control("languageBox").indexOfValue(name)
    }

    function save() {
        var saveButton = control("saveButton")
        // Save sits below the fold at small sizes: bring it into view.
        var page = findChild(settingsScene, "settingsPage")
        var y = saveButton.mapToItem(page.contentItem, 0, 0).y
        page.contentY = Math.max(0, Math.min(y - 20, page.contentHeight - page.height))
        mouseClick(saveButton)
    }

    function init() {
        resetStandIns()
        app.unwritableDirs = []
        app.chosenFolder = ""
        app.resetSettings()
        app.settings.locale = app.settings.startLocale
        app.settings.libraryDirectory = "/home/reader/Library"
        app.settings.simultaneousDownloads = 3
        app.settings.updateBookPolicy = 0
        app.settings.loggingEnabled = true
        app.settings.showDeleteConfirmation = true
        app.settings.save()
        viewerWrites.target = app.settings
        viewerWrites.clear()
        localeChanges.target = app.settings
        localeChanges.clear()
        settingsScene = null
        scene = null
    }

    function cleanup() {
        var warning = settingsScene ? findChild(settingsScene, "notWritableDialog") : null
        if (warning && warning.visible)
            warning.close()
        waitForTheScene()
    }

    function test_controlsStartAtTheSettings_data() {
        return [
            { tag: "defaults", locale: "", folder: "/home/reader/Library", downloads: 3, downloadsText: "3",
              policy: 0, viewer: "none", reader: false, logging: true, confirmation: true },
            { tag: "other values", locale: "ru_RU", folder: "/srv/книги/My Library", downloads: 5,
              downloadsText: "5", policy: 2, viewer: "internal", reader: true, logging: false, confirmation: false },
            { tag: "one download, system viewer", locale: "pt_PT", folder: "/tmp/a", downloads: 1,
              downloadsText: "1", policy: 1, viewer: "system", reader: false, logging: true, confirmation: false },
            { tag: "two downloads", locale: "de_DE", folder: "/tmp/b", downloads: 2, downloadsText: "2",
              policy: 0, viewer: "none", reader: false, logging: false, confirmation: true },
            { tag: "a limit the box does not offer", locale: "", folder: "/tmp/c", downloads: 4, downloadsText: "",
              policy: 0, viewer: "none", reader: false, logging: true, confirmation: true }
        ]
    }

    function test_controlsStartAtTheSettings(data) {
        if (data.locale)
            app.settings.locale = data.locale
        app.settings.libraryDirectory = data.folder
        app.settings.simultaneousDownloads = data.downloads
        app.settings.updateBookPolicy = data.policy
        if (data.viewer !== "none")
            app.settings.preferTheAppInternalViewer = data.viewer === "internal"
        app.settings.loggingEnabled = data.logging
        app.settings.showDeleteConfirmation = data.confirmation
        openSettings()

        compare(control("languageBox").currentValue, app.settings.locale)
        compare(control("languageBox").count, 7)
        compare(control("folderField").text, data.folder)
        compare(control("downloadsBox").currentText, data.downloadsText)
        compare(control("downloadsBox").currentIndex, data.downloadsText ? ["5", "3", "2", "1"].indexOf(data.downloadsText) : -1)
        compare(control("policyBox").currentIndex, data.policy)
        compare(control("readerBox").checked, data.reader)
        compare(control("loggingBox").checked, data.logging)
        compare(control("deleteConfirmationBox").checked, data.confirmation)
    }

    function test_saveWritesAndStoresEveryControl() {
        openSettings()
        control("folderField").text = "/tmp/New Library"
        choose("downloadsBox", 0) // "5"
        choose("policyBox", 2)
        mouseClick(control("readerBox"))
        mouseClick(control("loggingBox"))
        mouseClick(control("deleteConfirmationBox"))
        // Nothing is written before Save.
        compare(app.settings.libraryDirectory, "/home/reader/Library")
        compare(app.settings.simultaneousDownloads, 3)
        compare(viewerWrites.count, 0)

        save()
        waitForStack()
        compare(currentName(), "mainScreen")
        compare(app.calls, ["isDirWritable(/tmp/New Library)",
                            "scanFolder(/home/reader/Library, /tmp/New Library)"])
        compare(viewerWrites.count, 1)

        // Written to the settings object and to the store.
        for (var pass = 0; pass < 2; ++pass) {
            if (pass === 1)
                app.settings.load()
            compare(app.settings.libraryDirectory, "/tmp/New Library")
            compare(app.settings.simultaneousDownloads, 5)
            compare(app.settings.updateBookPolicy, 2)
            compare(app.settings.preferTheAppInternalViewer, true)
            compare(app.settings.loggingEnabled, false)
            compare(app.settings.showDeleteConfirmation, false)
        }
    }

    function test_aLimitTheBoxDoesNotOfferIsKeptUntilOneIsChosen_data() {
        return [ { tag: "untouched", choose: -1, stored: 4 }, { tag: "chosen", choose: 3, stored: 1 } ]
    }

    function test_aLimitTheBoxDoesNotOfferIsKeptUntilOneIsChosen(data) {
        app.settings.simultaneousDownloads = 4
        openSettings()
        compare(control("downloadsBox").currentIndex, -1)
        if (data.choose >= 0)
            choose("downloadsBox", data.choose)
        save()
        waitForStack()
        compare(app.settings.simultaneousDownloads, data.stored)
        app.settings.load()
        compare(app.settings.simultaneousDownloads, data.stored)
    }

    function test_anUnusableFolderIsRefusedAndNothingWritten_data() {
        return [ { tag: "not writable", folder: "/read-only/Library" }, { tag: "empty", folder: "" } ]
    }

    function test_anUnusableFolderIsRefusedAndNothingWritten(data) {
        app.unwritableDirs = ["/read-only/Library"]
        openSettings()
        control("folderField").text = data.folder
        choose("downloadsBox", 3)
        choose("policyBox", 1)
        mouseClick(control("readerBox"))
        mouseClick(control("loggingBox"))
        mouseClick(control("deleteConfirmationBox"))
        var warning = control("notWritableDialog")
        compare(warning.visible, false)

        save()
        tryCompare(warning, "visible", true)
        // The program's message box, as under the program's own application
        // (a bare Qt Quick runner would give a QML stand-in).
        verify(String(warning).indexOf("WidgetMessageDialog") === 0, String(warning))
        compare(warning.title, L10n.warning)
        compare(warning.text, L10n.downloadDirectoryIsNotWritable)

        // The scene stays with what the user typed, and nothing is written or stored.
        compare(stack.depth, 2)
        compare(currentName(), "settingsWindow")
        compare(control("folderField").text, data.folder)
        for (var pass = 0; pass < 2; ++pass) {
            if (pass === 1)
                app.settings.load()
            compare(app.settings.libraryDirectory, "/home/reader/Library")
            compare(app.settings.simultaneousDownloads, 3)
            compare(app.settings.updateBookPolicy, 0)
            compare(app.settings.loggingEnabled, true)
            compare(app.settings.showDeleteConfirmation, true)
        }
        compare(viewerWrites.count, 0)
        verify(app.calls.every(function(call) { return call.indexOf("scanFolder") !== 0 }), app.calls)

        warning.close()
        tryCompare(warning, "visible", false)
        // A usable folder then saves.
        control("folderField").text = "/tmp/Usable"
        save()
        waitForStack()
        compare(currentName(), "mainScreen")
        compare(app.settings.libraryDirectory, "/tmp/Usable")
    }

    function test_restartNotice() {
        var start = app.settings.startLocale
        openSettings()
        var notice = control("restartNotice")
        compare(notice.visible, false)

        // Another language: written at once, and the notice shows at once.
        var other = start === "ru_RU" ? "de_DE" : "ru_RU"
        choose("languageBox", indexOfLocale(other))
        compare(app.settings.locale, other)
        compare(localeChanges.count, 1)
        compare(notice.visible, true)

        // The language this run shows: the notice hides.
        choose("languageBox", indexOfLocale(start))
        compare(app.settings.locale, start)
        compare(notice.visible, false)

        // Chosen, left with Cancel, opened again: a restart is still needed.
        choose("languageBox", indexOfLocale(other))
        mouseClick(control("cancelButton"))
        waitForStack()
        compare(currentName(), "mainScreen")
        compare(app.settings.locale, other)
        openSettings()
        compare(control("languageBox").currentValue, other)
        compare(control("restartNotice").visible, true)
    }

    function test_theReaderBoxIsWrittenOnlyWhenClicked_data() {
        return [
            { tag: "untouched", clicks: 0, writes: 0, prefer: false },
            { tag: "ticked", clicks: 1, writes: 1, prefer: true },
            { tag: "ticked and unticked again", clicks: 2, writes: 1, prefer: false }
        ]
    }

    function test_theReaderBoxIsWrittenOnlyWhenClicked(data) {
        openSettings()
        compare(control("readerBox").checked, false)
        for (var i = 0; i < data.clicks; ++i)
            mouseClick(control("readerBox"))
        save()
        waitForStack()
        compare(currentName(), "mainScreen")
        compare(viewerWrites.count, data.writes)
        if (data.writes > 0)
            compare(viewerWrites.signalArguments[0][0], data.prefer)
        compare(app.settings.preferTheAppInternalViewer, data.prefer)
    }

    function test_saveWithTheSameFolderAsksForNoNewScan() {
        openSettings()
        save()
        waitForStack()
        // The application scans only when the two differ once cleaned.
        compare(app.calls, ["isDirWritable(/home/reader/Library)",
                            "scanFolder(/home/reader/Library, /home/reader/Library)"])
        compare(app.settings.libraryDirectory, "/home/reader/Library")
    }

    function test_cancelAndBackWriteNothing_data() {
        return [ { tag: "cancel", button: "cancelButton" }, { tag: "back", button: "settingsBackButton" } ]
    }

    function test_cancelAndBackWriteNothing(data) {
        openSettings()
        control("folderField").text = "/tmp/Elsewhere"
        choose("downloadsBox", 0)
        mouseClick(control("readerBox"))
        mouseClick(control(data.button))
        waitForStack()
        compare(currentName(), "mainScreen")
        compare(app.settings.libraryDirectory, "/home/reader/Library")
        compare(app.settings.simultaneousDownloads, 3)
        compare(viewerWrites.count, 0)
        compare(app.calls, [])
    }

    function test_theFolderChooser_data() {
        return [
            { tag: "chosen", answer: "/media/disk/Мои книги", text: "/media/disk/Мои книги" },
            { tag: "cancelled", answer: "", text: "/home/reader/Library" }
        ]
    }

    function test_theFolderChooser(data) {
        app.chosenFolder = data.answer
        openSettings()
        mouseClick(control("browseButton"))
        compare(app.calls, ["lastExistingDir(/home/reader/Library)", "selectFolderDialog(/home/reader/Library)"])
        compare(control("folderField").text, data.text)
        // Only Save writes it.
        compare(app.settings.libraryDirectory, "/home/reader/Library")
    }

    function test_signOutAndTheStorePages() {
        openSettings()
        mouseClick(control("homePageLogo"))
        mouseClick(control("facebookButton"))
        mouseClick(control("twitterButton"))
        compare(app.calls, ["openWebPage(home)", "openWebPage(facebook)", "openWebPage(twitter)"])
        compare(findChild(settingsScene, "signOutButton").text, L10n.signOut)
        mouseClick(control("signOutButton"))
        compare(app.calls[3], "doLogout()")
        waitForStack()
        compare(currentName(), "loginWindow")
    }

    function test_theFooterIsNotTranslated() {
        openSettings()
        var footer = null
        function walk(item) {
            if (item.text !== undefined && String(item.text).indexOf("Veltranor Library Application ") === 0)
                footer = item
            for (var i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(settingsScene)
        verify(footer)
        compare(footer.text, "Veltranor Library Application 3.2.4.0")
    }
}
