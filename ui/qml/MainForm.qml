import QtQuick 2.15
import QtQuick.Controls 2.15
import L10n 1.0
import "theme"
import "screens"
import "components"

// The root scene: the stack of full-window scenes, the dialogs and the reader
// window the program opens by name, and the two bars along the bottom edge.
Item {
    id: rootWindow
    objectName: "rootWindow"

    // Product details scenes on the stack; the collection button works on
    // the shown product while there is one.
    property int bookDetailsScenes: 0

    focus: true

    function showSettings() {
        stackView.push(settingsWindowComponent)
    }

    // Only a main scene at the bottom of the stack shows the notice.
    function showFirstLoginInfo() {
        var bottom = stackView.get(0, StackView.DontLoad)
        if (bottom && typeof bottom.showFirstLoginInfo === "function")
            bottom.showFirstLoginInfo()
    }

    // The collection dialog for that collection; null: create mode.
    function showManageCollectionDialog(collection) {
        askManageCollectionDialog.collection = collection
        askManageCollectionDialog.open()
    }

    function showErrorsListDialog() {
        errorsListDialog.open()
    }

    // index: a row of the library views.
    function openBookDetails(index) {
        openBookDetailsSource(libraryModel.rowToSource(index))
    }

    // sourceIndex: a row of the library list model. A details scene or the
    // settings on top is replaced, so two details scenes never stack.
    function openBookDetailsSource(sourceIndex) {
        // A row that no longer holds a product (the library changed since the
        // row was taken) opens nothing.
        if (!onlineLibrary.get(sourceIndex, "libraryItemObject"))
            return
        app.useBookDetailsProductSource = true
        var properties = { "bookIndex": sourceIndex }
        if (stackView.depth === 1)
            stackView.push(bookDetailsComponent, properties)
        else
            stackView.replace(bookDetailsComponent, properties)
        bookDetailsProductSource.setProductId(onlineLibrary.get(sourceIndex, "productId"))
    }

    function bookDetailsSceneLeft() {
        bookDetailsScenes -= 1
        if (bookDetailsScenes === 0)
            app.useBookDetailsProductSource = false
    }

    Keys.onPressed: {
        if (event.key === Qt.Key_O && (event.modifiers & Qt.ShiftModifier)) {
            // A PDF file from outside the library, in the built-in reader.
            app.openExternalPdfDocument()
            event.accepted = true
        }
    }

    Connections {
        target: app.remoteAPI
        function onLoggedInChanged() {
            if (app.remoteAPI.loggedIn) {
                stackView.replace(mainViewComponent, {}, StackView.Immediate)
            } else {
                statusBar.hide()
                stackView.pop(null, StackView.Immediate)
                stackView.replace(loginWindowComponent, {}, StackView.Immediate)
            }
        }
        function onRefreshLibraryFinished(success) {
            if (success)
                statusBar.dismissError(L10n.errorRefreshingLibrary)
        }
    }

    Connections {
        target: downloadManager
        function onDownloadFailedForItem() {
            statusBar.showError(L10n.someFilesFailedToDownload)
        }
    }

    Connections {
        target: errorsListModel
        function onErrorAdded(message) {
            statusBar.showError(message)
        }
    }

    Connections {
        target: app
        function onLibraryScanningStarted() {
            if (app.folderScanner.withUI)
                statusBar.showFolderScanner()
        }
        function onLibraryScanningFinished() {
            statusBar.finish("folderScanner")
        }
        function onDataMigrationStarted() {
            statusBar.showDataMigration()
        }
        function onDataMigrationFinished() {
            statusBar.finish("dataMigration")
        }
        function onThePdfBookIsOpened() {
            backToReaderBar.visible = true
        }
    }

    Connections {
        target: pdfViewer
        function onAllBooksAreClosed() {
            backToReaderBar.visible = false
        }
    }

    StackView {
        id: stackView
        objectName: "stackView"
        anchors.fill: parent
        initialItem: app.remoteAPI.loggedIn ? mainViewComponent : loginWindowComponent

        pushEnter: FadeIn {}
        pushExit: FadeOut {}
        popEnter: FadeIn {}
        popExit: FadeOut {}
        replaceEnter: FadeIn {}
        replaceExit: FadeOut {}
    }

    Component {
        id: mainViewComponent
        MainScreen {
            objectName: "mainScreen"
            onSettingsRequested: rootWindow.showSettings()
            onDetailsRequested: rootWindow.openBookDetails(row)
        }
    }

    Component {
        id: loginWindowComponent
        LoginWindow {
            objectName: "loginWindow"
        }
    }

    Component {
        id: bookDetailsComponent
        BookDetails {
            objectName: "bookDetails"
            Component.onCompleted: rootWindow.bookDetailsScenes += 1
            StackView.onRemoved: rootWindow.bookDetailsSceneLeft()
            onGoBack: {
                app.useBookDetailsProductSource = false
                stackView.pop()
            }
        }
    }

    Component {
        id: settingsWindowComponent
        SettingsWindow {
            objectName: "settingsWindow"
            onGoBack: stackView.pop()
            onLogoutClicked: app.doLogout()
        }
    }

    BackToReaderBar {
        id: backToReaderBar
        objectName: "backToReaderBar"
        anchors.bottom: parent.bottom
        width: parent.width
        onClicked: {
            pdfViewer.showNormal()
            pdfViewer.requestActivate()
            pdfViewer.raise()
            rootWindow.focus = false
        }
    }

    // Above the back-to-reader bar, which it covers while both show.
    StatusBar {
        id: statusBar
        objectName: "statusBar"
        anchors.bottom: parent.bottom
        width: parent.width
        onErrorsListRequested: rootWindow.showErrorsListDialog()
    }

    DeleteConfirmationDialog {
        id: askDeleteDialog
        objectName: "askDeleteDialog"
    }

    UpdateFileDialog {
        id: askUpdateFileDialog
        objectName: "askUpdateFileDialog"
    }

    FreeSpaceWarningDialog {
        id: askFreeSpaceDialog
        objectName: "askFreeSpaceDialog"
    }

    UpdateAppDialog {
        id: askUpdateAppDialog
        objectName: "askUpdateAppDialog"
    }

    ChooseViewerDialog {
        id: pdfChooseDialog
        objectName: "pdfChooseDialog"
    }

    ManageCollectionDialog {
        id: askManageCollectionDialog
        objectName: "askManageCollectionDialog"
    }

    ErrorsListDialog {
        id: errorsListDialog
        objectName: "errorsListDialog"
        onOpenProduct: rootWindow.openBookDetailsSource(sourceIndex)
    }

    PdfViewerWindow {
        id: pdfViewer
        objectName: "pdfViewer"
    }
}
