import QtQuick 2.15
import "../js/RoundedShader.js" as RoundedShader

// A cover or thumbnail that fills the item, cropped, with rounded corners,
// optionally desaturated and brightened. Decoded at the size it is shown and
// drawn in one pass (no intermediate textures), so that a view of many
// covers scrolls smoothly.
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
        // Each item asks the provider itself, so that a cover that failed
        // (shown as the book) is tried again when its tile comes back; the
        // provider keeps the covers on disk.
        cache: false
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: Math.max(1, Math.round(root.width))
        sourceSize.height: Math.max(1, Math.round(root.height))
    }

    ShaderEffect {
        anchors.fill: parent
        visible: image.status === Image.Ready

        property variant source: image
        property size size: Qt.size(width, height)
        property real radius: root.radius
        property real desaturation: root.desaturation
        property real brightness: root.brightness
        property color under: "transparent"
        // The part of the decoded image that fills the item, centred.
        readonly property real cover: Math.max(width / Math.max(1, image.implicitWidth),
                                               height / Math.max(1, image.implicitHeight))
        property size visiblePart: Qt.size(Math.min(1, width / cover / Math.max(1, image.implicitWidth)),
                                           Math.min(1, height / cover / Math.max(1, image.implicitHeight)))

        fragmentShader: RoundedShader.fragment
    }
}
