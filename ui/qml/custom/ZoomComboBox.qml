import QtQuick 2.15
import QtQuick.Controls 2.15

// The reader's zoom box: the rounded combo box whose entries may carry an
// icon (itemIconsMap, entry text to icon address), shown before the entry's
// text in the list and in place of the text in the box; the list is 80
// pixels wider than the box.
RoundedComboBox {
    id: control

    property var itemIconsMap: ({})

    function iconOf(entryText) {
        var icon = itemIconsMap[entryText]
        return icon === undefined ? "" : icon
    }

    // The widest entry's text, so that the list can show it whole.
    property real widestEntryWidth: 0

    function measureEntries() {
        var widest = 0
        for (var i = 0; i < count; ++i) {
            entryMetrics.text = textAt(i)
            widest = Math.max(widest, entryMetrics.advanceWidth)
        }
        widestEntryWidth = Math.ceil(widest)
    }

    // The room a zoom of up to three digits ("400 %") takes in the box, from
    // the font's widest digit; the box is to be at least widthForZooms wide.
    property real zoomTextWidth: 0
    readonly property real widthForZooms: leftPadding + zoomTextWidth + rightPadding

    function measureZooms() {
        var digit = 0
        for (var d = 0; d <= 9; ++d) {
            zoomMetrics.text = String(d)
            digit = Math.max(digit, zoomMetrics.advanceWidth)
        }
        zoomMetrics.text = " %"
        // One pixel for kerning and rounding.
        zoomTextWidth = Math.ceil(3 * digit + zoomMetrics.advanceWidth) + 1
    }

    // 80 wider than the box, or as wide as an entry with its icon needs.
    popup.width: Math.max(control.width + 80, leftPadding + 18 + widestEntryWidth + 4 + 10)

    onCountChanged: measureEntries()
    onFontChanged: {
        measureEntries()
        measureZooms()
    }
    Component.onCompleted: measureZooms()

    TextMetrics {
        id: entryMetrics
        font: control.font
    }

    TextMetrics {
        id: zoomMetrics
        font: control.font
    }

    delegate: ItemDelegate {
        id: entry
        width: control.popup.width
        height: control.height
        hoverEnabled: true
        padding: 0
        leftPadding: control.leftPadding

        readonly property string entryText: control.entryText(model)
        readonly property string iconSource: control.iconOf(entryText)

        contentItem: Row {
            spacing: 6

            SvgImageHDPI {
                anchors.verticalCenter: parent.verticalCenter
                visible: entry.iconSource !== ""
                width: 12
                height: 12
                source: entry.iconSource
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: entry.width - entry.leftPadding - (entry.iconSource !== "" ? 18 : 0) - 4
                text: entry.entryText
                textFormat: Text.PlainText
                font: control.font
                color: control.textColor
                elide: Text.ElideRight
            }
        }

        background: Rectangle {
            color: entry.hovered || control.highlightedIndex === index
                   ? control.backgroundHoveredColor : control.backgroundColor

            Rectangle {
                visible: index > 0
                width: parent.width
                height: 1
                color: control.separatorColor
            }
        }
    }

    contentItem: Item {
        readonly property string iconSource: control.iconOf(control.displayText)

        SvgImageHDPI {
            anchors.verticalCenter: parent.verticalCenter
            visible: parent.iconSource !== ""
            width: 12
            height: 12
            source: parent.iconSource
        }

        Text {
            anchors.fill: parent
            visible: parent.iconSource === ""
            text: control.displayText
            textFormat: Text.PlainText
            font: control.font
            color: control.textColor
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }
}
