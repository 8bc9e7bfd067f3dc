import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import L10n 1.0
import LibraryModelData 1.0
import LibraryFilterType 1.0

// The interface texts of the seven languages show whole in the scenes and
// dialogs of the root scene, at the sizes the main window is shown at (the
// screenshots' sizes; 820 x 440 is its smallest): none is elided, wider than
// its box or out of the scene.
RootSceneCase {
    name: "Texts"

    function cleanup() {
        libraryFixture.emptyFilterList(libraryFilterModel)
        libraryModel.filter = LibraryFilter.ALL
        languageFixture.useLanguage("")
    }

    function createRootOfSize(loggedIn, width, height) {
        app.remoteAPI.loggedIn = loggedIn
        var component = Qt.createComponent("qrc:/MainForm.qml")
        compare(component.status, Component.Ready, component.errorString())
        scene = createTemporaryObject(component, parent, { "width": width, "height": height })
        verify(scene)
        stack = findChild(scene, "stackView")
        verify(stack)
        waitForStack()
    }

    // The interface texts of the language in use, as patterns that take what
    // fills their placeholders and the decorations around them.
    function interfacePatterns() {
        var patterns = []
        var texts = languageFixture.interfaceTexts()
        for (var i = 0; i < texts.length; ++i) {
            var value = texts[i]
            if (value.replace(/%\d/g, "").trim() === "")
                continue
            var pattern = value.replace(/[.*+?^${}()|[\]\\]/g, "\\$&").replace(/%\d/g, ".*")
            // A filter's label carries its count.
            patterns.push(new RegExp("^(\\+ )?" + pattern + "( \\(\\d+\\))?( \\.\\.\\.)?$", "i"))
        }
        return patterns
    }

    function isInterfaceText(text, patterns) {
        for (var i = 0; i < patterns.length; ++i) {
            if (patterns[i].test(text))
                return true
        }
        return false
    }

    function shown(item) {
        for (; item; item = item.parent) {
            if (!item.visible || item.opacity === 0)
                return false
        }
        return true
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

    // Where the painted text of a label ends, in the box's coordinates.
    function paintedRight(label, box) {
        var painted = Math.min(label.width, label.contentWidth)
        var start = 0
        if (label.horizontalAlignment === Text.AlignRight)
            start = label.width - painted
        else if (label.horizontalAlignment === Text.AlignHCenter)
            start = (label.width - painted) / 2
        return label.mapToItem(box, start + painted, 0).x
    }

    // The interface texts that show under the item: how many, and what is
    // wrong with any of them (a box's text also when it runs under the box's
    // arrow).
    function textsUnder(item, step, patterns, found) {
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i]
            if (!child.visible || child.opacity === 0)
                continue
            if (child.truncated !== undefined && child.text && isInterfaceText(child.text, patterns) && shown(child)) {
                var where = step + ": \"" + child.text + "\""
                if (child.truncated)
                    found.faults.push(where + " is cut")
                if (child.wrapMode === Text.NoWrap && child.width > 0 && child.contentWidth > child.width + 0.5)
                    found.faults.push(where + " is wider than its box")
                var left = child.mapToItem(scene, 0, 0).x
                if (left < -0.5 || left + child.width > scene.width + 0.5)
                    found.faults.push(where + " is out of the scene")
                ++found.checked
            }
            if (child.indicator && child.indicator.visible && child.displayText && child.contentItem
                    && isInterfaceText(child.displayText, patterns) && shown(child)) {
                var label = shownText(child.contentItem, child.displayText)
                if (label && paintedRight(label, child) > child.indicator.x + 0.5)
                    found.faults.push(step + ": \"" + child.displayText + "\" runs under its box's arrow")
            }
            textsUnder(child, step, patterns, found)
        }
        return found
    }

    // Texts lay themselves out (and find whether they are cut) as the scene
    // polishes before a frame, and layouts size their boxes then too. A frame
    // that was on its way may end before that polish, so after the next frame
    // the texts are looked at until they stand whole or a while has passed.
    function verifyScene(step, patterns) {
        var root = scene.Window.window.contentItem
        sceneTest.waitForFrame(root)
        var found
        for (var waited = 0; ; waited += 50) {
            found = textsUnder(root, step, patterns, { checked: 0, faults: [] })
            if (found.faults.length === 0 || waited >= 3000)
                break
            scene.Window.window.update()
            wait(50)
        }
        verify(found.faults.length === 0, found.faults.join("; "))
        verify(found.checked > 0, step + ": texts shown")
    }

    function openDialog(name) {
        scene.finishLateParts()
        var dialog = findChild(scene, name)
        verify(dialog, name)
        dialog.open()
        tryCompare(dialog, "opened", true)
        return dialog
    }

    function closeDialog(dialog) {
        dialog.close()
        tryCompare(dialog, "visible", false)
    }

    function test_noTextIsCut_data() {
        var rows = []
        var languages = languageFixture.languages()
        var sizes = [{ width: 1280, height: 800 }, { width: 820, height: 440 }]
        for (var i = 0; i < languages.length; ++i) {
            for (var j = 0; j < sizes.length; ++j) {
                rows.push({ tag: languages[i] + " " + sizes[j].width + "x" + sizes[j].height, locale: languages[i],
                            width: sizes[j].width, height: sizes[j].height })
            }
        }
        return rows
    }

    function test_noTextIsCut(data) {
        verify(languageFixture.useLanguage(data.locale), data.locale)
        var patterns = interfacePatterns()

        createRootOfSize(false, data.width, data.height)
        verifyScene("sign-in", patterns)

        // The filter box counts a library's products.
        libraryFixture.makeLibrary(["Harbour & Reliquary", "Spire & Throne", "The Last Lantern"])
        libraryFixture.showInFilterList(libraryFilterModel)
        createRootOfSize(true, data.width, data.height)
        verifyScene("library", patterns)
        libraryModel.filter = LibraryFilter.NOT_DOWNLOADED
        verifyScene("library, not downloaded", patterns)
        libraryModel.filter = LibraryFilter.ALL
        app.isInSelectionMode = true
        verifyScene("selection", patterns)
        app.isInSelectionMode = false

        var dialog = openDialog("askUpdateFileDialog")
        dialog.text = L10n.updateFileMessage.arg("Player Handbook.pdf")
        verifyScene("update question", patterns)
        closeDialog(dialog)
        dialog = openDialog("askFreeSpaceDialog")
        dialog.requiredSpace = "2.4 GB"
        dialog.availableSpace = "860 MB"
        verifyScene("free space", patterns)
        closeDialog(dialog)
        dialog = openDialog("pdfChooseDialog")
        verifyScene("viewer question", patterns)
        closeDialog(dialog)
        dialog = openDialog("askDeleteDialog")
        verifyScene("delete question", patterns)
        closeDialog(dialog)
        app.updater.reset()
        dialog = openDialog("askUpdateAppDialog")
        verifyScene("application update", patterns)
        app.updater.downloading = true
        verifyScene("application update downloading", patterns)
        app.updater.downloading = false
        closeDialog(dialog)

        errorsListModel.clear()
        errorsListModel.addError(LibraryErrorType.DownloadError, "Connection closed", 0)
        errorsListModel.addError(LibraryErrorType.UpdateFileError, "Disk full", 1)
        errorsListModel.addError(LibraryErrorType.DeleteFileError, "In use", 2)
        errorsListModel.addError(LibraryErrorType.RefreshLibraryError, "", 3)
        scene.showErrorsListDialog()
        dialog = findChild(scene, "errorsListDialog")
        tryCompare(dialog, "opened", true)
        var list = findChild(dialog, "errorsList")
        tryCompare(list, "count", 4)
        tryVerify(function() { return list.itemAtIndex(3) !== null })
        verifyScene("error list", patterns)
        closeDialog(dialog)
        errorsListModel.clear()

        scene.showSettings()
        waitForStack()
        verifyScene("settings", patterns)
    }
}
