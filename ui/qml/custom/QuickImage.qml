import QtQuick 2.15

// Shows the quick image (a thumbnail) until the main image is ready.
Item {
    id: root

    property url mainSource
    property url quickSource
    property int fillMode: Image.PreserveAspectFit
    // The quick image, for its size before the main image arrives, and the
    // main image.
    readonly property alias quickImage: quick
    readonly property alias mainImage: main

    signal quickImageReady()
    signal mainImageReady()

    Image {
        id: quick
        anchors.fill: parent
        visible: main.status !== Image.Ready
        asynchronous: true
        fillMode: root.fillMode
        source: root.quickSource
        onStatusChanged: {
            if (status === Image.Ready)
                root.quickImageReady()
        }
    }

    Image {
        id: main
        anchors.fill: parent
        asynchronous: true
        fillMode: root.fillMode
        source: root.mainSource
        onStatusChanged: {
            if (status === Image.Ready)
                root.mainImageReady()
        }
    }
}
