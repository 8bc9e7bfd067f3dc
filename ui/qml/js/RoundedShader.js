.pragma library

// The fragment shader of a cover or thumbnail drawn cropped with rounded
// corners, desaturated and brightened as asked, in one pass. Its uniforms:
// source, size, radius, desaturation, brightness, visiblePart (the part of
// the source that fills the item, centred) and under (a colour drawn under
// the image within the rounded shape, where it is transparent).
var fragment =
    "varying highp vec2 qt_TexCoord0;\n" +
    "uniform sampler2D source;\n" +
    "uniform lowp float qt_Opacity;\n" +
    "uniform highp vec2 size;\n" +
    "uniform highp float radius;\n" +
    "uniform lowp float desaturation;\n" +
    "uniform lowp float brightness;\n" +
    "uniform highp vec2 visiblePart;\n" +
    "uniform lowp vec4 under;\n" +
    "void main() {\n" +
    "    highp vec2 at = (vec2(1.0) - visiblePart) * 0.5 + qt_TexCoord0 * visiblePart;\n" +
    "    lowp vec4 c = texture2D(source, at);\n" +
    "    lowp vec3 rgb = c.rgb / max(c.a, 0.004);\n" +
    "    rgb = clamp(rgb + vec3(brightness), 0.0, 1.0);\n" +
    "    lowp float grey = dot(rgb, vec3(0.344, 0.5, 0.156));\n" +
    "    rgb = mix(rgb, vec3(grey), desaturation);\n" +
    "    highp vec2 p = qt_TexCoord0 * size;\n" +
    "    highp vec2 q = min(p, size - p);\n" +
    "    lowp float inside = 1.0;\n" +
    "    if (q.x < radius && q.y < radius)\n" +
    "        inside = clamp(radius - length(vec2(radius) - q) + 0.5, 0.0, 1.0);\n" +
    "    gl_FragColor = (vec4(rgb * c.a, c.a) + under * (1.0 - c.a)) * inside * qt_Opacity;\n" +
    "}\n"
