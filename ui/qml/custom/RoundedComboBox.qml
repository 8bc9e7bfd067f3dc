import QtQuick 2.15
import QtQuick.Controls 2.15
import QtGraphicalEffects 1.15
import "../theme"

// The combo box of the tab panel, the settings and the reader: rounded, with
// a shadowed list that opens just below it, as wide as the box.
ComboBox {
    id: control

    property real radius: 4
    property color textColor: "black"
    property color backgroundColor: "#fff"
    property color backgroundHoveredColor: "#eee"
    property color separatorColor: "transparent"
    property real shadowRadius: 4
    property real shadowStrength: 0.3

    font.pixelSize: 12
    font.family: Theme.verdana
    hoverEnabled: true
    leftPadding: 10
    rightPadding: indicator.width + 16

    // The text of one entry from its delegate's "model", whatever kind of
    // model feeds the box: only arrays and one-role models name the entry
    // modelData, so a list model's roles are read by name.
    function entryText(entry) {
        if (!entry)
            return ""
        if (!textRole)
            return entry.modelData
        if (Array.isArray(model))
            return entry.modelData[textRole]
        return entry[textRole]
    }

    delegate: ItemDelegate {
        id: entry
        width: control.popup.width
        height: control.height
        hoverEnabled: true
        padding: 0
        leftPadding: control.leftPadding

        contentItem: Text {
            text: control.entryText(model)
            textFormat: Text.PlainText
            font: control.font
            color: control.textColor
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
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

    indicator: Canvas {
        id: arrows
        x: control.width - width - 10
        y: (control.height - height) / 2
        width: 8
        height: 10
        contextType: "2d"
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = control.textColor
            ctx.beginPath()
            ctx.moveTo(0, 4)
            ctx.lineTo(width / 2, 0)
            ctx.lineTo(width, 4)
            ctx.closePath()
            ctx.moveTo(0, 6)
            ctx.lineTo(width / 2, height)
            ctx.lineTo(width, 6)
            ctx.closePath()
            ctx.fill()
        }

        Connections {
            target: control
            function onTextColorChanged() { arrows.requestPaint() }
        }
    }

    contentItem: Text {
        text: control.displayText
        textFormat: Text.PlainText
        font: control.font
        color: control.textColor
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    background: Item {
        implicitWidth: 120
        implicitHeight: 28

        DropShadow {
            anchors.fill: body
            source: body
            radius: control.shadowRadius
            samples: 1 + 2 * Math.ceil(control.shadowRadius)
            color: Qt.rgba(0, 0, 0, control.shadowStrength)
            verticalOffset: 1
        }

        Rectangle {
            id: body
            anchors.fill: parent
            radius: control.radius
            color: control.hovered ? control.backgroundHoveredColor : control.backgroundColor
        }
    }

    popup: Popup {
        y: control.height + 1
        width: control.width
        implicitHeight: contentItem.implicitHeight
        padding: 0

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            boundsBehavior: Flickable.StopAtBounds
            ScrollIndicator.vertical: ScrollIndicator {}
        }

        background: Item {
            DropShadow {
                anchors.fill: listBody
                source: listBody
                radius: control.shadowRadius
                samples: 1 + 2 * Math.ceil(control.shadowRadius)
                color: Qt.rgba(0, 0, 0, control.shadowStrength)
                verticalOffset: 1
            }

            Rectangle {
                id: listBody
                anchors.fill: parent
                radius: control.radius
                color: control.backgroundColor
            }
        }
    }
}
