import QtQuick 2.15
import QtGraphicalEffects 1.15

// A cover or thumbnail that fills the item, cropped, with rounded corners,
// optionally desaturated and brightened. Decoded at the size it is shown.
Item {
    id: root

    property alias source: image.source
    property real radius: 6
    property real desaturation: 0
    property real brightness: 0
    readonly property alias status: image.status

    Image {
        id: image
        anchors.fill: parent
        visible: false
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: Math.max(1, Math.round(root.width))
        sourceSize.height: Math.max(1, Math.round(root.height))
    }

    BrightnessContrast {
        id: brightened
        anchors.fill: parent
        visible: false
        source: image
        brightness: root.brightness
    }

    Desaturate {
        id: desaturated
        anchors.fill: parent
        visible: false
        source: brightened
        desaturation: root.desaturation
    }

    Rectangle {
        id: mask
        anchors.fill: parent
        visible: false
        radius: root.radius
    }

    OpacityMask {
        anchors.fill: parent
        source: desaturated
        maskSource: mask
    }
}
