import QtQuick 2.15

// An icon drawn at the size it is shown (twice that with doublePrecision),
// so that it stays sharp at any scale. With rotate it turns once a second;
// when it stops it stands upright again at once.
Image {
    id: image

    property bool rotate: false
    property bool doublePrecision: false

    readonly property real precision: doublePrecision ? 2 : 1

    sourceSize.width: Math.round(width * precision)
    sourceSize.height: Math.round(height * precision)
    fillMode: Image.PreserveAspectFit
    smooth: true

    NumberAnimation on rotation {
        id: turning
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
        running: image.rotate
        onRunningChanged: {
            if (!running)
                image.rotation = 0
        }
    }
}
