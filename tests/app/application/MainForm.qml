import QtQuick 2.15
import SettingsData 1.0
import L10n 1.0
import LibraryModelData 1.0
import LocalesListModel 1.0

// The test's root scene: the named items the program looks up, and what the
// scene sees of the program.
Item {
    id: root
    property int firstLoginInfoCalls: 0
    property int replacePolicy: Settings.ReplaceOldFiles
    property bool pdfViewerEnabled: app.isPdfViewerEnabled
    property bool debug: app.isDebug
    property bool mobile: app.isMobile
    property int downloadLimit: app.settings.simultaneousDownloads
    property string aboutText: L10n.about
    property int newBadge: LibraryItemBadge.New
    property int localeRows: locales.rowCount()

    LocalesListModel { id: locales }

    function showFirstLoginInfo() { firstLoginInfoCalls += 1 }

    Item { objectName: "askDeleteDialog"; signal accepted(); function open() {} function close() {} }
    Item { objectName: "askUpdateFileDialog"; function open() {} function close() {} }
    Item { objectName: "askFreeSpaceDialog"; function open() {} function close() {} }
    Item { objectName: "askUpdateAppDialog"; signal yes(); signal no(); signal cancel(); property string releaseNotes; function open() {} function close() {} }
    Item { objectName: "pdfViewer"; function show() {} function close() {} function setFileName(name) {} }
    Item { objectName: "pdfChooseDialog"; function open() {} function close() {} }
}
