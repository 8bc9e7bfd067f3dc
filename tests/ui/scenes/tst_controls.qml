import QtQuick 2.15
import QtTest 1.15
import "qrc:/custom"
import "qrc:/theme"

TestCase {
    id: testCase
    name: "Controls"
    when: windowShown
    width: 400
    height: 300

    Component {
        id: svgComponent
        SvgImageHDPI {
            width: 20
            height: 20
            source: "qrc:///icons/loading_blue.svg"
        }
    }

    Component {
        id: imageButtonComponent
        ImageButton {
            icon.source: "qrc:///icons/loading_blue.svg"
        }
    }

    Component {
        id: doubleTextComponent
        DoubleText {
            width: 120
            topLabel: "Publisher"
            bottomLabel: "<img src=\"http://127.0.0.1:9/x.png\"><b>Bold</b> Press of the Northern Reaches"
        }
    }

    Component {
        id: styledButtonComponent
        StyledButton {
            text: "Go"
        }
    }


    function test_iconStandsUprightAtOnceWhenItStops() {
        var icon = createTemporaryObject(svgComponent, testCase.parent)
        icon.rotate = true
        tryVerify(function() { return icon.rotation > 20 })
        icon.rotate = false
        compare(icon.rotation, 0)
    }

    function test_iconIsDrawnAtItsSize_data() {
        return [ { tag: "single", double: false, factor: 1 }, { tag: "double", double: true, factor: 2 } ]
    }

    function test_iconIsDrawnAtItsSize(data) {
        var icon = createTemporaryObject(svgComponent, testCase.parent, { "doublePrecision": data.double })
        compare(icon.sourceSize.width, 20 * data.factor)
        compare(icon.sourceSize.height, 20 * data.factor)
    }

    function test_imageButtonFinishesItsTurn() {
        var button = createTemporaryObject(imageButtonComponent, testCase.parent)
        var icon = button.contentItem.children[0].children[0]
        button.rotateIcon = true
        tryVerify(function() { return icon.rotation > 20 && icon.rotation < 300 })
        button.rotateIcon = false
        verify(icon.rotation > 0)
        // The turn under way runs to its end.
        tryVerify(function() { return icon.rotation === 360 || icon.rotation === 0 }, 2000)
    }

    function test_disabledStyledButtonShowsNoPressedColour() {
        var button = createTemporaryObject(styledButtonComponent, testCase.parent, { "enabled": false })
        var body = button.background.children[1]
        compare(body.opacity, 0.3)
        verify(button.visible)
        mousePress(button)
        verify(Qt.colorEqual(body.color, button.backgroundColor))
        mouseRelease(button)
    }

    function test_pressedStyledButtonDarkens() {
        var button = createTemporaryObject(styledButtonComponent, testCase.parent)
        var body = button.background.children[1]
        compare(body.opacity, 1)
        mousePress(button)
        verify(Qt.colorEqual(body.color, Qt.darker(button.backgroundColor, 1.2)))
        mouseRelease(button)
    }

    function test_themeConstants() {
        verify(Qt.colorEqual(Theme.mainTextColor, "#232323"))
        verify(Qt.colorEqual(Theme.downloadBackground, "#1771E0"))
        compare(Theme.mainViewSideMargin, 9)
        compare(Theme.scrollBarLibraryViewWidth, 16)
        // Verdana is missing on Debian: the scenes use the named fallback.
        compare(Theme.verdana, Qt.fontFamilies().indexOf("Verdana") >= 0 ? "Verdana" : Theme.verdanaFallback)
    }

    function test_doubleTextShowsItsValueWholeAsPlainText() {
        var facts = createTemporaryObject(doubleTextComponent, testCase.parent)
        var tip = findChild(facts, "wholeValue")
        compare(tip.text, facts.bottomLabel)
        compare(tip.contentItem.textFormat, Text.PlainText)
        mouseMove(testCase.parent, 1, 1)
        mouseMove(facts, facts.width - 10, facts.height - 8)
        mouseMove(facts, facts.width - 9, facts.height - 8)
        tryCompare(tip, "visible", true, 10000)
    }
}
