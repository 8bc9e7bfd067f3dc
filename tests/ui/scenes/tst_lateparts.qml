import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15

// The dialogs and the reader window are made after the root's first frame,
// in slices: whatever asks for one earlier gets it at once.
RootSceneCase {
    name: "LateParts"

    readonly property var names: ["askDeleteDialog", "askUpdateFileDialog", "askFreeSpaceDialog",
        "pdfChooseDialog", "askManageCollectionDialog", "errorsListDialog", "pdfViewer"]

    function test_madeAfterTheFirstFrame() {
        createRoot(true)
        compare(scene.lateParts, null)
        compare(findChild(scene, "pdfViewer"), null)
        tryVerify(function() { return scene.lateParts !== null }, 10000, "never made")
        // The root's ids of them, which scripts use, are the named items.
        for (var i = 0; i < names.length; ++i) {
            verify(findChild(scene, names[i]), names[i])
            compare(scene[names[i]], findChild(scene, names[i]), names[i])
        }
    }

    function test_askedBeforeTheyAreMade_data() {
        return [
            { tag: "errors list, not started", started: false, ask: "errors" },
            { tag: "errors list, under way", started: true, ask: "errors" },
            { tag: "collection, not started", started: false, ask: "collection" },
            { tag: "collection, under way", started: true, ask: "collection" },
            { tag: "back to the reader, not started", started: false, ask: "reader" },
            { tag: "back to the reader, under way", started: true, ask: "reader" }
        ]
    }

    function test_askedBeforeTheyAreMade(data) {
        createRoot(true)
        compare(scene.lateParts, null)
        if (data.started) {
            scene.makeLateParts()
            compare(scene.latePartsIncubator.status, Component.Loading)
        }
        if (data.ask === "errors") {
            scene.showErrorsListDialog()
            verify(scene.errorsListDialog)
            tryCompare(scene.errorsListDialog, "opened", true)
            scene.errorsListDialog.close()
            tryCompare(scene.errorsListDialog, "visible", false)
        } else if (data.ask === "collection") {
            scene.showManageCollectionDialog(null)
            verify(scene.askManageCollectionDialog)
            tryCompare(scene.askManageCollectionDialog, "opened", true)
            scene.askManageCollectionDialog.close()
            tryCompare(scene.askManageCollectionDialog, "visible", false)
        } else {
            app.thePdfBookIsOpened()
            var bar = findChild(scene, "backToReaderBar")
            tryCompare(bar, "visible", true)
            bar.clicked()
            verify(scene.pdfViewer)
            tryCompare(scene.pdfViewer, "visible", true)
            scene.pdfViewer.close()
            tryCompare(scene.pdfViewer, "visible", false)
        }
        compare(scene.latePartsIncubator, null)
        verify(scene.lateParts)
    }

    // The program can end while they are being made: the root going away
    // finishes their creation, which the engine would otherwise find
    // unfinished at its own end.
    function test_rootGoneWhileTheyAreBeingMade() {
        createRoot(true)
        scene.makeLateParts()
        compare(scene.latePartsIncubator.status, Component.Loading)
        verify(sceneTest.incubatingObjects() > 0)
        var gone = stack
        scene.destroy()
        scene = null
        stack = null
        tryVerify(function() { return gone.objectName === undefined }, 5000, "the root was not deleted")
        compare(sceneTest.incubatingObjects(), 0)
    }
}
