import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15

// A test case over a fresh root scene for every test function, with the
// stand-in context objects reset between tests.
TestCase {
    id: testCase

    property Item scene: null
    property var stack: null

    when: windowShown
    width: 1280
    height: 800

    function createRoot(loggedIn) {
        app.remoteAPI.loggedIn = loggedIn === undefined ? true : loggedIn
        var component = Qt.createComponent("qrc:/MainForm.qml")
        compare(component.status, Component.Ready, component.errorString())
        // A test case is an invisible item: the scene goes beside it.
        scene = createTemporaryObject(component, testCase.parent, { "width": 1280, "height": 800 })
        verify(scene)
        stack = findChild(scene, "stackView")
        verify(stack)
        return scene
    }

    // A dialog or the reader window of the root, made now if it is not yet.
    function latePart(name) {
        scene.finishLateParts()
        return findChild(scene, name)
    }

    function currentName() {
        return stack.currentItem ? stack.currentItem.objectName : ""
    }

    function waitForStack() {
        tryCompare(stack, "busy", false)
    }

    function resetStandIns() {
        app.remoteAPI.isRefreshing = false
        app.remoteAPI.isRefreshingLibrary = false
        app.remoteAPI.calls = []
        app.calls = []
        app.isSyncing = false
        app.isFirstLoginInfo = true
        app.isInSelectionMode = false
        app.useBookDetailsProductSource = false
        app.folderScanner.withUI = true
        bookDetailsProductSource.calls = []
        onlineLibrary.count = 1000
        customCollectionsModel.calls = []
    }

    function init() {
        resetStandIns()
    }

    // The scene is destroyed after cleanup: not while the stack moves or the
    // engine still creates parts of it.
    function cleanup() {
        waitForTheScene()
    }

    function waitForTheScene() {
        if (!scene)
            return
        if (stack)
            tryCompare(stack, "busy", false)
        tryVerify(function() { return sceneTest.incubatingObjects() === 0 }, 5000,
                  "the scene still creates objects")
    }
}
