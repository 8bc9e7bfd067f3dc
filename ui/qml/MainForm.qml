import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import L10n 1.0
import SceneTimer 1.0
import "theme"
import "screens"
import "components"
import "custom"
import "modelviews"

// The root scene: the stack of full-window scenes, the dialogs and the reader
// window the program opens by name, and the two bars along the bottom edge.
Item {
    id: rootWindow
    objectName: "rootWindow"

    // Product details scenes on the stack; the collection button works on
    // the shown product while there is one.
    property int bookDetailsScenes: 0
    // The incubator of the main scene made ahead while no user is signed in
    // (null: none under way or ready), so that a sign-in only swaps scenes.
    property var mainSceneIncubator: null
    // The dialogs and the reader window, once made, and their incubator
    // while they are being made (see makeLateParts()).
    property Item lateParts: null
    property var latePartsIncubator: null
    // Frames still to show before the late parts are started.
    property int framesBeforeLateParts: 2

    focus: true

    // Starts making the dialogs and the reader window in slices between
    // frames: made with the root, they would hold its first frame.
    function makeLateParts() {
        if (lateParts || latePartsIncubator)
            return
        var incubator = latePartsComponent.incubateObject(rootWindow, {}, Qt.Asynchronous)
        latePartsIncubator = incubator
        if (incubator.status === Component.Ready) {
            latePartsReady(incubator)
        } else {
            incubator.onStatusChanged = function(status) {
                if (status === Component.Ready)
                    rootWindow.latePartsReady(incubator)
            }
        }
    }

    function latePartsReady(incubator) {
        if (latePartsIncubator !== incubator)
            return
        latePartsIncubator = null
        lateParts = incubator.object
    }

    // The dialogs and the reader window, made now if they are not yet: what
    // asks for one before they are made does not wait or go without it.
    function finishLateParts() {
        if (!lateParts && !latePartsIncubator)
            makeLateParts()
        var incubator = latePartsIncubator
        if (incubator && incubator.status === Component.Loading)
            incubator.forceCompletion()
        if (incubator && incubator.status === Component.Ready)
            latePartsReady(incubator)
        return lateParts
    }

    // Ends a making of them under way, starting none: for the program's end.
    function finishLatePartsUnderWay() {
        if (latePartsIncubator)
            finishLateParts()
    }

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
        finishLateParts()
        askManageCollectionDialog.collection = collection
        askManageCollectionDialog.open()
    }

    function showErrorsListDialog() {
        finishLateParts()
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

    // Starts making the next sign-in's main scene in slices between frames,
    // in mainSceneDock; creating it at the sign-in would hold the first frame
    // after it for the whole scene.
    function prepareMainScene() {
        if (mainSceneIncubator || app.remoteAPI.loggedIn)
            return
        // At the stack's size, so that its views lay out once; nameless
        // until shown, so that nothing takes it for the shown main scene.
        var incubator = mainViewComponent.incubateObject(mainSceneDock, {
            "madeAhead": true,
            "objectName": "",
            "width": stackView.width,
            "height": stackView.height
        }, Qt.Asynchronous)
        mainSceneIncubator = incubator
        if (incubator.status === Component.Ready) {
            mainSceneDock.warmUp()
        } else {
            incubator.onStatusChanged = function(status) {
                if (status === Component.Ready && rootWindow.mainSceneIncubator === incubator)
                    mainSceneDock.warmUp()
            }
        }
    }

    // The main scene made ahead, finished now if it is still being made; the
    // component when none is under way.
    function takeMainScene() {
        var incubator = mainSceneIncubator
        mainSceneIncubator = null
        mainSceneDock.warmFrames = 0
        if (!incubator)
            return mainViewComponent
        if (incubator.status === Component.Loading)
            incubator.forceCompletion()
        if (incubator.status !== Component.Ready)
            return mainViewComponent
        var scene = incubator.object
        scene.objectName = "mainScreen"
        // Sized by the stack from here on, as a scene it creates.
        scene.width = undefined
        scene.height = undefined
        return scene
    }

    Component.onCompleted: prepareTimer.start()
    // A creation still under way at the engine's end would be reported as
    // unfinished; it is finished here, into the dock that goes with the root.
    Component.onDestruction: {
        if (mainSceneIncubator && mainSceneIncubator.status === Component.Loading)
            mainSceneIncubator.forceCompletion()
        finishLatePartsUnderWay()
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
                stackView.replace(rootWindow.takeMainScene(), {}, StackView.Immediate)
            } else {
                statusBar.hide()
                stackView.pop(null, StackView.Immediate)
                stackView.replace(loginWindowComponent, {}, StackView.Immediate)
                rootWindow.prepareMainScene()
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

    // Shown with the main scene made ahead, under it: the two views with rows
    // of every letter and digit, and a picture. That scene holds no rows yet,
    // and the first frame showing the library's would otherwise wait for the
    // renderer to compile their shaders and make their glyphs. Made in
    // slices, only while a main scene is made ahead.
    Loader {
        id: sampleRows
        objectName: "sampleRows"
        anchors.fill: parent
        active: rootWindow.mainSceneIncubator !== null
        asynchronous: true
        visible: mainSceneDock.visible
        enabled: false
        sourceComponent: Item {
            id: sample

            readonly property string letters: "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 .,:;-'&()!?/"
            readonly property bool pictureLoading: samplePicture.status === Image.Loading

            ListModel {
                id: sampleModel
                ListElement { title: ""; publisher: ""; ruleSystem: ""; thumbURL: ""; coverURL: ""; selectedForSync: false }
                ListElement { title: ""; publisher: ""; ruleSystem: ""; thumbURL: ""; coverURL: ""; selectedForSync: false }
                Component.onCompleted: {
                    for (var i = 0; i < count; ++i)
                        set(i, { "title": sample.letters, "publisher": sample.letters, "ruleSystem": sample.letters })
                }
            }

            // The views themselves, clipped and scrolled as they show the
            // library: two rows each, more than they hold.
            LibraryListView {
                width: parent.width
                height: 120
                model: sampleModel
            }

            LibraryTileView {
                y: 120
                width: 230
                height: 400
                model: sampleModel
            }

            // The rounded, desaturated picture of both, shown once decoded.
            RoundedImage {
                id: samplePicture
                x: 230
                y: 120
                width: 48
                height: 64
                desaturation: 1
                brightness: 0.5
                source: "qrc:///icons/book.svg"
            }
        }
    }

    // Holds a main scene made ahead until a sign-in puts it on the stack;
    // under the stack, and never takes input. Once the scene is complete it
    // shows for a frame, covered by the sign-in scene: the renderer then
    // prepares the scene's shaders, glyphs and textures, which the first
    // frame after the sign-in would otherwise wait for.
    Item {
        id: mainSceneDock
        objectName: "mainSceneDock"

        // Frames still to show.
        property int warmFrames: 0

        function warmUp() {
            warmFrames = 2
        }

        anchors.fill: parent
        visible: warmFrames > 0
        enabled: false

        // The second frame's start: the first, with the scene, has been
        // synchronised and is drawn before the next synchronisation. The
        // frames count once the sample rows and their picture are in.
        Connections {
            target: mainSceneDock.visible ? rootWindow.Window.window : null
            function onAfterAnimating() {
                if (sampleRows.status === Loader.Loading || (sampleRows.item && sampleRows.item.pictureLoading)) {
                    rootWindow.Window.window.update()
                    return
                }
                mainSceneDock.warmFrames -= 1
                if (mainSceneDock.warmFrames > 0)
                    rootWindow.Window.window.update()
            }
        }
    }

    // The late parts start once the first frame has been drawn: the second
    // frame's start follows the first's drawing.
    Connections {
        target: rootWindow.framesBeforeLateParts > 0 ? rootWindow.Window.window : null
        function onAfterAnimating() {
            rootWindow.framesBeforeLateParts -= 1
            if (rootWindow.framesBeforeLateParts > 0)
                rootWindow.Window.window.update()
            else
                rootWindow.makeLateParts()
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

    // Once the program has sized the window.
    SceneTimer {
        id: prepareTimer
        interval: 0
        onTriggered: rootWindow.prepareMainScene()
    }

    Component {
        id: mainViewComponent
        MainScreen {
            // Made ahead by prepareMainScene(): the stack does not delete it.
            property bool madeAhead: false

            objectName: "mainScreen"
            StackView.onRemoved: {
                if (madeAhead)
                    destroy()
            }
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
            rootWindow.finishLateParts()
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

    // Asked at the start by the updater: made with the root.
    UpdateAppDialog {
        id: askUpdateAppDialog
        objectName: "askUpdateAppDialog"
    }

    // The dialogs and the reader window, made in slices after the first
    // frame (see makeLateParts()); null until then.
    readonly property QtObject askDeleteDialog: lateParts ? lateParts.askDeleteDialog : null
    readonly property QtObject askUpdateFileDialog: lateParts ? lateParts.askUpdateFileDialog : null
    readonly property QtObject askFreeSpaceDialog: lateParts ? lateParts.askFreeSpaceDialog : null
    readonly property QtObject pdfChooseDialog: lateParts ? lateParts.pdfChooseDialog : null
    readonly property QtObject askManageCollectionDialog: lateParts ? lateParts.askManageCollectionDialog : null
    readonly property QtObject errorsListDialog: lateParts ? lateParts.errorsListDialog : null
    readonly property QtObject pdfViewer: lateParts ? lateParts.pdfViewer : null

    Component {
        id: latePartsComponent
        Item {
            property alias askDeleteDialog: askDeleteDialog
            property alias askUpdateFileDialog: askUpdateFileDialog
            property alias askFreeSpaceDialog: askFreeSpaceDialog
            property alias pdfChooseDialog: pdfChooseDialog
            property alias askManageCollectionDialog: askManageCollectionDialog
            property alias errorsListDialog: errorsListDialog
            property alias pdfViewer: pdfViewer

            objectName: "lateParts"
            anchors.fill: parent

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

            Connections {
                target: pdfViewer
                function onAllBooksAreClosed() {
                    backToReaderBar.visible = false
                }
            }
        }
    }
}
