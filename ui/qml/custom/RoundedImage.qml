import QtQuick 2.15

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
        // The part of the decoded image that fills the item, centred.
        readonly property real cover: Math.max(width / Math.max(1, image.implicitWidth),
                                               height / Math.max(1, image.implicitHeight))
        property size visiblePart: Qt.size(Math.min(1, width / cover / Math.max(1, image.implicitWidth)),
                                           Math.min(1, height / cover / Math.max(1, image.implicitHeight)))

        fragmentShader: "
            varying highp vec2 qt_TexCoord0;
            uniform sampler2D source;
            uniform lowp float qt_Opacity;
            uniform highp vec2 size;
            uniform highp float radius;
            uniform lowp float desaturation;
            uniform lowp float brightness;
            uniform highp vec2 visiblePart;
            void main() {
                highp vec2 at = (vec2(1.0) - visiblePart) * 0.5 + qt_TexCoord0 * visiblePart;
                lowp vec4 c = texture2D(source, at);
                lowp vec3 rgb = c.rgb / max(c.a, 0.004);
                rgb = clamp(rgb + vec3(brightness), 0.0, 1.0);
                lowp float grey = dot(rgb, vec3(0.344, 0.5, 0.156));
                rgb = mix(rgb, vec3(grey), desaturation);
                highp vec2 p = qt_TexCoord0 * size;
                highp vec2 q = min(p, size - p);
                lowp float inside = 1.0;
                if (q.x < radius && q.y < radius)
                    inside = clamp(radius - length(vec2(radius) - q) + 0.5, 0.0, 1.0);
                gl_FragColor = vec4(rgb * c.a, c.a) * inside * qt_Opacity;
            }"
    }
}
