pragma Singleton
import QtQuick 2.15

// Colours, metrics and font families every scene shares.
QtObject {
    readonly property color mainTextColor: "#232323"
    readonly property color downloadBackground: "#1771E0"
    readonly property color actionButtonMain: "#ececec"
    readonly property color deleteRedBackground: "#d51c1c"
    readonly property color settingsControlsBackground: "#363636"
    readonly property color settingsControlsHoveredBg: "#474747"
    // The current row of a light list that takes keys (the reader's contents).
    readonly property color contentsCurrentRow: "#C9DDF7"
    readonly property int mainViewSideMargin: 9
    readonly property int scrollBarLibraryViewWidth: 16

    // Verdana is a system font only where the program was designed. Where it
    // is missing, fontconfig puts a noticeably wider face in its place, so
    // the scenes name a condensed face of similar height instead.
    readonly property string verdanaFallback: "DejaVu Sans Condensed"
    readonly property string verdana: Qt.fontFamilies().indexOf("Verdana") >= 0 ? "Verdana" : verdanaFallback
    // Packed with the program.
    readonly property string montserrat: "Montserrat"

    // Tool tips over elided texts.
    readonly property int toolTipDelay: 1000
    readonly property int toolTipTimeout: 5000
}
