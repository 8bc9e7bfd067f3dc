import QtQuick 2.15
import QtTest 1.15
import L10n 1.0
import LibraryModelData 1.0
import "plaintext.js" as PlainText

// The dialog scenes over the stand-in context objects: what each shows in
// each state, and which signals the user's answers give.
RootSceneCase {
    name: "Dialogs"

    function dialogNamed(name) {
        createRoot(true)
        var dialog = latePart(name)
        verify(dialog, name)
        return dialog
    }

    function openAndWait(dialog) {
        dialog.open()
        tryCompare(dialog, "opened", true)
    }

    function clickItem(item) {
        verify(item)
        verify(item.visible, item.objectName)
        mouseClick(item)
    }

    function init() {
        resetStandIns()
        app.updater.reset()
        errorsListModel.clear()
        app.settings.showDeleteConfirmation = true
    }

    SignalSpy { id: spyA }
    SignalSpy { id: spyB }
    SignalSpy { id: spyC }

    function watch(dialog, a, b, c) {
        spyA.clear(); spyB.clear(); spyC.clear()
        // The old signal names first: a new target without them would be
        // looked up for the old names.
        spyA.signalName = ""; spyB.signalName = ""; spyC.signalName = ""
        spyA.target = dialog; spyA.signalName = a
        spyB.target = dialog; spyB.signalName = b
        spyC.target = dialog; spyC.signalName = c || ""
    }

    function test_updateFileAnswers_data() {
        return [
            { tag: "overwrite", button: "overwriteButton", signal: "replace" },
            { tag: "rename", button: "renameButton", signal: "rename" },
            { tag: "do not update", button: "doNotUpdateButton", signal: "cancel" }
        ]
    }

    function test_updateFileAnswers(data) {
        var dialog = dialogNamed("askUpdateFileDialog")
        dialog.text = "File a.pdf"
        openAndWait(dialog)
        compare(dialog.title, L10n.updateFile)
        compare(dialog.width, 470)
        compare(dialog.height, 160)
        compare(dialog.remember, false)
        var spy = createTemporaryObject(signalSpy, scene, { target: dialog, signalName: data.signal })
        clickItem(findChild(dialog, data.button))
        compare(spy.count, 1)
    }

    Component { id: signalSpy; SignalSpy {} }

    function test_updateFileQuestionStaysOnOneLine() {
        var dialog = dialogNamed("askUpdateFileDialog")
        var question = findChild(dialog, "updateFileQuestion")
        dialog.text = "File " + new Array(50).join("long-name-") + ".pdf is already in your library."
        openAndWait(dialog)
        compare(question.lineCount, 1)
        compare(question.textFormat, Text.PlainText)
        compare(dialog.width, scene.width - 40)
        verify(question.truncated)
        dialog.text = "File a-somewhat-longer-name-of-a-file-in-the-library.pdf is already in your library."
        verify(dialog.width > 470)
        verify(dialog.width < scene.width - 40)
        verify(!question.truncated)
    }

    function test_freeSpaceAnswers() {
        var dialog = dialogNamed("askFreeSpaceDialog")
        openAndWait(dialog)
        compare(dialog.width, 480)
        compare(dialog.height, 160)
        dialog.requiredSpace = "2.5 GB"
        dialog.availableSpace = "1.1 GB"
        compare(findChild(dialog, "freeSpaceMessage").text, L10n.freeUpSpaceMessage.arg("2.5 GB").arg("1.1 GB"))
        watch(dialog, "tryAgain", "cancel")
        clickItem(findChild(dialog, "tryAgainButton"))
        clickItem(findChild(dialog, "cancelButton"))
        compare(spyA.count, 1)
        compare(spyB.count, 1)
        // The close icon and Escape reject the dialog: that is its Cancel.
        clickItem(findChild(dialog, "dialogCloseIcon"))
        tryCompare(dialog, "opened", false)
        compare(spyA.count, 1)
        compare(spyB.count, 2)
        openAndWait(dialog)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "opened", false)
        compare(spyA.count, 1)
        compare(spyB.count, 3)
    }

    function test_viewerQuestion() {
        var dialog = dialogNamed("pdfChooseDialog")
        compare(dialog.visible, false)
        openAndWait(dialog)
        var message = findChild(dialog, "chooseViewerMessage")
        compare(message.text, L10n.chooseViewerMessage)
        // The dialog grows to fit its lines.
        verify(dialog.width >= 380)
        verify(dialog.availableWidth >= message.implicitWidth)
        compare(findChild(dialog, "yesButton").text, L10n.yes.toUpperCase())
        compare(findChild(dialog, "noButton").text, L10n.no.toUpperCase())
        watch(dialog, "yes", "no", "reject")
        clickItem(findChild(dialog, "yesButton"))
        clickItem(findChild(dialog, "noButton"))
        compare([spyA.count, spyB.count, spyC.count], [1, 1, 0])
        // The close icon rejects and the dialog closes itself.
        clickItem(findChild(dialog, "dialogCloseIcon"))
        compare(spyC.count, 1)
        tryCompare(dialog, "opened", false)
    }

    function test_deleteConfirmationFollowsTheSetting() {
        var dialog = dialogNamed("askDeleteDialog")
        var box = findChild(dialog, "doNotAskBox")
        compare(box.checked, false)
        app.settings.showDeleteConfirmation = false
        compare(box.checked, true)
        app.settings.showDeleteConfirmation = true
        compare(box.checked, false)

        openAndWait(dialog)
        watch(dialog, "accepted", "rejected")
        clickItem(box)
        clickItem(findChild(dialog, "cancelButton"))
        compare([spyA.count, spyB.count], [0, 1])
        compare(app.settings.showDeleteConfirmation, true)
        compare(box.checked, true) // until confirmed or the setting changes

        openAndWait(dialog)
        clickItem(findChild(dialog, "deleteButton"))
        compare([spyA.count, spyB.count], [1, 1])
        compare(app.settings.showDeleteConfirmation, false)
    }

    function test_updateAppStates() {
        var dialog = dialogNamed("askUpdateAppDialog")
        var notes = findChild(dialog, "releaseNotes")
        var notesView = findChild(dialog, "releaseNotesView")
        var progress = findChild(dialog, "updateProgress")
        dialog.releaseNotes = "<p>One line</p>"
        openAndWait(dialog)
        compare(dialog.width, 470)
        compare(notes.textFormat, Text.StyledText)
        verify(notesView.visible)
        verify(dialog.height > 160)
        verify(!progress.visible)
        compare(findChild(dialog, "updateAppMessage").text, L10n.newVersionAvailable)

        // Long notes scroll inside the largest dialog.
        dialog.releaseNotes = new Array(60).join("<p>A line of the release notes.</p>")
        compare(dialog.height, 360)
        verify(notesView.contentHeight > notesView.height)

        watch(dialog, "yes", "no", "cancel")
        clickItem(findChild(dialog, "updateNowButton"))
        clickItem(findChild(dialog, "laterButton"))
        compare([spyA.count, spyB.count, spyC.count], [1, 1, 0])

        app.updater.downloading = true
        app.updater.progress = 40
        compare(dialog.height, 160)
        verify(progress.visible)
        compare(progress.value, 40)
        compare(progress.width, dialog.width - 28)
        verify(!notesView.visible)
        compare(findChild(dialog, "updateAppMessage").text, L10n.downloadingUpdate)
        clickItem(findChild(dialog, "cancelUpdateButton"))
        compare(spyC.count, 1)

        app.updater.downloading = false
        app.updater.failure = "HTTP 404"
        var failure = findChild(dialog, "updateFailure")
        verify(failure.visible)
        compare(failure.text, L10n.downloadError + "HTTP 404")
        compare(failure.textFormat, Text.PlainText)
        verify(findChild(dialog, "updateNowButton").visible)

        app.updater.failure = ""
        app.updater.installerPath = "/home/user/Downloads/Tamarindhall_3.3.0.0_abcdef.deb"
        compare(findChild(dialog, "installerPath").text, app.updater.installerPath)
        verify(findChild(dialog, "installerPath").visible)
        compare(findChild(dialog, "updateAppMessage").text, L10n.complete)
        clickItem(findChild(dialog, "okButton"))
        tryCompare(dialog, "opened", false)
        compare(spyC.count, 1) // Ok closes without cancelling anything

        // Escape or the close icon cancel.
        app.updater.installerPath = ""
        openAndWait(dialog)
        clickItem(findChild(dialog, "dialogCloseIcon"))
        compare(spyC.count, 2)
    }

    function test_errorRows_data() {
        return [
            { tag: "download", type: LibraryErrorType.DownloadError, first: L10n.downloadError, second: "gone" },
            { tag: "update", type: LibraryErrorType.UpdateFileError, first: L10n.filesFailedToUpdate, second: "gone" },
            { tag: "delete", type: LibraryErrorType.DeleteFileError, first: L10n.filesFailedToDelete, second: "gone" },
            { tag: "refresh", type: LibraryErrorType.RefreshLibraryError, first: L10n.errorRefreshingLibrary,
              second: "" },
            { tag: "general", type: LibraryErrorType.GeneralError, first: "gone", second: "" }
        ]
    }

    function test_errorRows(data) {
        var dialog = dialogNamed("errorsListDialog")
        errorsListModel.addError(data.type, "gone", -1)
        scene.showErrorsListDialog()
        tryCompare(dialog, "opened", true)
        var list = findChild(dialog, "errorsList")
        tryCompare(list, "count", 1)
        tryVerify(function() { return list.itemAtIndex(0) !== null })
        var row = list.itemAtIndex(0)
        compare(findChild(row, "errorKind").text, data.first)
        compare(findChild(row, "errorMessage").visible, data.second.length > 0)
        if (data.second.length > 0)
            compare(findChild(row, "errorMessage").text, data.second)
        compare(row.height, 40)
    }

    // The store's texts in the update question and the error list show as
    // they stand: markup is neither drawn nor fetched from.
    function test_storeTextsShowAsTheyStand() {
        fetchLog.clear()
        var dialog = dialogNamed("askUpdateFileDialog")
        // As the program writes it: the file's name from the store in its text.
        var question = "File \"" + PlainText.markup + ".pdf\" is already in your library."
        dialog.text = question
        openAndWait(dialog)
        var shown = findChild(dialog, "updateFileQuestion")
        verify(PlainText.showsPlain(shown, question))
        // Its tool tip, which shows a question cut short whole.
        var tips = []
        for (var i = 0; i < shown.data.length; ++i) {
            if (shown.data[i].contentItem !== undefined)
                tips.push(shown.data[i])
        }
        compare(tips.length, 1)
        verify(PlainText.showsPlain(tips[0].contentItem, question))
        dialog.close()

        var errors = dialogNamed("errorsListDialog")
        errorsListModel.addError(LibraryErrorType.DownloadError, PlainText.markup + " download", -1)
        errorsListModel.addError(LibraryErrorType.GeneralError, PlainText.markup + " general", -1)
        scene.showErrorsListDialog()
        tryCompare(errors, "opened", true)
        var list = findChild(errors, "errorsList")
        tryCompare(list, "count", 2)
        tryVerify(function() { return list.itemAtIndex(1) !== null })
        verify(PlainText.showsPlain(findChild(list.itemAtIndex(0), "errorMessage"), PlainText.markup + " download"))
        verify(PlainText.showsPlain(findChild(list.itemAtIndex(1), "errorKind"), PlainText.markup + " general"))
        wait(50)
        compare(fetchLog.addresses(), [])
    }

    function test_errorRowsOpenTheirProducts() {
        onlineLibrary.count = 3
        var dialog = dialogNamed("errorsListDialog")
        errorsListModel.addError(LibraryErrorType.DownloadError, "<b>x</b>", 1)
        errorsListModel.addError(LibraryErrorType.GeneralError, "no product", -1)
        errorsListModel.addError(LibraryErrorType.DownloadError, "product gone", 7)
        scene.showErrorsListDialog()
        tryCompare(dialog, "opened", true)
        var list = findChild(dialog, "errorsList")
        tryCompare(list, "count", 3)
        tryVerify(function() { return list.itemAtIndex(2) !== null })
        compare(findChild(list.itemAtIndex(0), "errorMessage").textFormat, Text.PlainText)

        mouseClick(list.itemAtIndex(1))
        mouseClick(list.itemAtIndex(2))
        compare(dialog.opened, true)
        compare(stack.depth, 1)

        mouseClick(list.itemAtIndex(0))
        tryCompare(dialog, "opened", false)
        waitForStack()
        compare(currentName(), "bookDetails")
        compare(stack.currentItem.bookIndex, 1)
        compare(app.useBookDetailsProductSource, true)
    }
}
