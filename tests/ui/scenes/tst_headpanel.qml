import QtQuick 2.15
import QtTest 1.15
import L10n 1.0

RootSceneCase {
    name: "HeadPanel"

    property Item main: null

    function initMain() {
        createRoot(true)
        main = stack.currentItem
        compare(main.objectName, "mainScreen")
    }

    function test_refreshButtonPhases() {
        initMain()
        var button = findChild(main, "refreshButton")
        compare(button.text, L10n.syncLibraryData)
        compare(button.enabled, true)
        compare(button.iconSource, "qrc:///icons/refresh_blue.svg")

        app.remoteAPI.startRefresh()
        compare(button.text, L10n.checking)
        compare(button.enabled, false)
        compare(button.rotateIcon, true)

        // A refresh the sync or a sign-in started also ends in "Complete".
        app.remoteAPI.finishRefresh(true)
        compare(button.text, L10n.complete)
        compare(button.iconSource, "qrc:///icons/icon-sync.svg")
        compare(button.enabled, false)
        var timer = findChild(main, "refreshCompleteTimer")
        compare(timer.interval, 3000)
        tryCompare(button, "text", L10n.syncLibraryData, 5000)
        compare(button.enabled, true)
    }

    // A failed refresh is not "Complete": the button is ready again at once.
    function test_failedRefreshIsNotComplete() {
        initMain()
        var button = findChild(main, "refreshButton")
        app.remoteAPI.startRefresh()
        app.remoteAPI.finishRefresh(false)
        compare(button.text, L10n.syncLibraryData)
        compare(button.iconSource, "qrc:///icons/refresh_blue.svg")
        compare(button.rotateIcon, false)
        compare(button.enabled, true)
        compare(findChild(main, "refreshCompleteTimer").running, false)
    }

    // Title information asked for one product (a file started by hand) moves
    // isRefreshing, not the library refresh: the button stays as it is.
    function test_titleInformationLeavesTheButton() {
        initMain()
        var button = findChild(main, "refreshButton")
        app.remoteAPI.isRefreshing = true
        compare(button.text, L10n.syncLibraryData)
        compare(button.enabled, true)
        compare(button.rotateIcon, false)
        app.remoteAPI.isRefreshing = false
        compare(button.text, L10n.syncLibraryData)
        compare(button.enabled, true)
    }

    function test_refreshButtonClick() {
        initMain()
        mouseClick(findChild(main, "refreshButton"))
        compare(app.remoteAPI.calls, ["refreshLibrary(1)"])
        compare(customCollectionsModel.calls, ["sync()"])
    }

    function test_refreshDisabledWhileSyncing() {
        initMain()
        app.isSyncing = true
        compare(findChild(main, "refreshButton").enabled, false)
        compare(findChild(main, "syncButton").text, L10n.stopDownloading)
        app.isSyncing = false
        compare(findChild(main, "syncButton").text, L10n.downloadAll)
    }

    function test_syncButtonTriggersTheSyncAction() {
        initMain()
        mouseClick(findChild(main, "syncButton"))
        compare(app.calls, ["syncAction.trigger()"])
    }

    function test_welcomeIsPlainAndEmptyWithoutName() {
        initMain()
        var welcome = findChild(main, "welcomeText")
        app.remoteAPI.nameSurname = ""
        compare(welcome.text, "")
        app.remoteAPI.nameSurname = "<b>Ann</b>"
        compare(welcome.text, L10n.welcome.arg("<b>Ann</b>"))
        compare(welcome.textFormat, Text.PlainText)
    }

    function test_firstLoginPanelFollowsTheRefresh() {
        initMain()
        var panel = findChild(main, "firstLoginPanel")
        var views = findChild(main, "libraryViews")
        compare(panel.visible, false)
        app.remoteAPI.isRefreshing = true
        compare(panel.visible, true)
        compare(views.visible, false)
        verify(Qt.colorEqual(findChild(main, "mainViewsPanel").color, "#373737"))
        app.remoteAPI.finishRefresh(true)
        compare(panel.visible, false)
        compare(views.visible, true)
        // Only showFirstLoginInfo() brings it back in this scene.
        app.remoteAPI.isRefreshing = true
        compare(panel.visible, false)
        main.showFirstLoginInfo()
        compare(panel.visible, true)
        app.remoteAPI.finishRefresh(true)
        compare(panel.visible, false)
    }

    function test_firstLoginPanelNeedsTheFlag() {
        app.isFirstLoginInfo = false
        initMain()
        app.remoteAPI.isRefreshing = true
        compare(findChild(main, "firstLoginPanel").visible, false)
    }

    function test_viewsStartWithTheListAndToggle() {
        initMain()
        var views = findChild(main, "libraryViews")
        compare(views.currentIndex, 1)
        mouseClick(findChild(main, "viewToggle"))
        compare(views.currentIndex, 0)
    }

    function test_panelsFollowSelectionMode() {
        initMain()
        compare(findChild(main, "tabPanel").visible, true)
        compare(findChild(main, "selectionPanel").visible, false)
        app.isInSelectionMode = true
        compare(findChild(main, "tabPanel").visible, false)
        compare(findChild(main, "selectionPanel").visible, true)
    }
}
