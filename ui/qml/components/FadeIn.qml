import QtQuick 2.15

// The scene stack's entering scene.
Transition {
    NumberAnimation {
        property: "opacity"
        from: 0
        to: 1
        duration: 200
    }
}
