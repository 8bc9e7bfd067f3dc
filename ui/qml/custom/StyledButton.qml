import QtQuick 2.15
import QtQuick.Controls 2.15
import QtGraphicalEffects 1.15
import "../theme"

// The push button of the scenes: a coloured rounded background with a text,
// and an icon beside it when one is set.
Button {
    id: control

    property url iconSource: ""
    property int iconWidth: 15
    property int iconHeight: 15
    property bool rotateIcon: false
    property bool iconRight: false
    property color backgroundColor: "#1771e0"
    property color backgroundPressedColor: Qt.darker(backgroundColor, 1.2)
    property color borderColor: backgroundColor
    property color textColor: "#fff"
    property bool glowEnabled: false
    property color glowColor: "#1771e0"
    property int fontHeight: 12
    property string fontFamily: Theme.verdana
    property int fontWeiht: Font.Normal
    property real radius: 4

    readonly property bool hasIcon: iconSource.toString().length > 0

    implicitWidth: 100
    implicitHeight: 40
    padding: 6
    hoverEnabled: true

    font.family: fontFamily
    font.pixelSize: fontHeight
    font.weight: fontWeiht

    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight

        Row {
            id: content
            anchors.centerIn: parent
            spacing: control.hasIcon && control.text.length > 0 ? 7 : 0
            layoutDirection: control.iconRight ? Qt.RightToLeft : Qt.LeftToRight

            SvgImageHDPI {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.hasIcon
                width: visible ? control.iconWidth : 0
                height: control.iconHeight
                source: control.iconSource
                rotate: control.rotateIcon
            }

            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, control.availableWidth
                                - (control.hasIcon ? control.iconWidth + content.spacing : 0))
                visible: text.length > 0
                text: control.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: control.font
                color: control.textColor
            }
        }
    }

    background: Item {
        implicitWidth: 100
        implicitHeight: 40

        RectangularGlow {
            anchors.fill: parent
            visible: control.glowEnabled && control.enabled
            glowRadius: 6
            spread: 0.2
            color: control.glowColor
            cornerRadius: control.radius + glowRadius
        }

        Rectangle {
            anchors.fill: parent
            radius: control.radius
            opacity: control.enabled ? 1 : 0.3
            color: control.down && control.enabled ? control.backgroundPressedColor : control.backgroundColor
            border.color: control.borderColor
            border.width: 1
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.PointingHandCursor
    }
}
