import QtQuick 2.15

// The scene stack's leaving scene.
Transition {
    NumberAnimation {
        property: "opacity"
        from: 1
        to: 0
        duration: 200
    }
}
