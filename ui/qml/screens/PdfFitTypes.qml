pragma Singleton
import QtQuick 2.15

// The reader's fit modes.
QtObject {
    readonly property int noFit: 0
    readonly property int fitToWidth: 1
    readonly property int fitFullPage: 2
}
