pragma Singleton
import QtQuick 2.15

// The reader's fit modes.
QtObject {
    readonly property string noFit: "noFit"
    readonly property string fitToFullPage: "fitToFullPage"
    readonly property string fitPageToWidth: "fitPageToWidth"
}
