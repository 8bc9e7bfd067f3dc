import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQml.Models 2.15
import "../theme"

// The open book's table of contents: titles (always plain text) with their
// page numbers, nested as the outline is; a click on a row or on its
// indicator expands or collapses it, and a click on a row also emits
// clicked(index). Rows are 30 high on white, the one under the mouse grey.
//
// A click also makes its row the current row (highlighted in the theme's
// colour) and gives the tree the keys: Up, Down, Page Up, Page Down, Home and End move the current
// row over the rows shown, Right expands it, Left collapses it or, when it is
// not expanded, moves to its parent, and Return or Enter emit
// activated(index). While the tree has the focus these keys are its own,
// never the window's shortcuts.
//
// A tree of Qt Quick's own items rather than Qt Quick Controls 1's tree
// view: that view lays itself out again through QML timers at every change
// of its size, and with QML's timers Qt 5.15 now and then stops its
// animation clock twice ("QUnifiedTimer::stopAnimationDriver: driver is not
// running") while the reader opens and closes the contents.
Rectangle {
    id: tree

    property var model: null

    // Indentation of each level; the indicator sits in the last one.
    readonly property int indentation: 16
    readonly property int rowHeight: 30
    // The rows are as wide as the view, less 20 while the scroll bar shows,
    // less 2.
    readonly property real rowWidth: width - (scrollBar.visible ? 20 : 0) - 2

    // The expanded entries by their path of rows from the top ("0/1").
    property var expandedPaths: ({})
    // Counts every change of expandedPaths, for the rows' bindings.
    property int expansions: 0

    // The current row by its path ("" for none), and its model index.
    property string currentPath: ""
    readonly property var currentIndex: indexOfPath(currentPath)

    signal clicked(var index)
    signal activated(var index)

    color: "#FFF"
    clip: true

    function pathOf(index) {
        if (!model)
            return ""
        var rows = []
        for (var at = index; at && at.valid; at = model.parent(at))
            rows.unshift(at.row)
        return rows.join("/")
    }

    function indexOfPath(path) {
        if (!model || path === "")
            return null
        var rows = path.split("/")
        var at = model.index(Number(rows[0]), 0)
        for (var i = 1; i < rows.length && at.valid; ++i)
            at = model.index(Number(rows[i]), 0, at)
        return at.valid ? at : null
    }

    function isExpanded(index) {
        return expansions >= 0 && expandedPaths[pathOf(index)] === true
    }

    function setExpanded(index, expanded) {
        if (!model || !model.hasChildren(index) || isExpanded(index) === expanded)
            return
        var paths = expandedPaths
        var path = pathOf(index)
        if (expanded)
            paths[path] = true
        else
            delete paths[path]
        expandedPaths = paths
        ++expansions
        // A current row that the collapse hides hands its place to the
        // collapsed row.
        if (!expanded && currentPath.indexOf(path + "/") === 0)
            currentPath = path
    }

    function expand(index) {
        setExpanded(index, true)
    }

    function collapse(index) {
        setExpanded(index, false)
    }

    function toggle(index) {
        setExpanded(index, !isExpanded(index))
    }

    // A new book's outline starts collapsed.
    function forgetExpansions() {
        expandedPaths = ({})
        ++expansions
        currentPath = ""
    }

    // The paths of the rows shown, from the top.
    function shownPaths() {
        var paths = []
        var walk = function(parent, prefix) {
            var count = parent ? model.rowCount(parent) : model.rowCount()
            for (var row = 0; row < count; ++row) {
                var path = prefix + row
                paths.push(path)
                if (expandedPaths[path] === true)
                    walk(parent ? model.index(row, 0, parent) : model.index(row, 0), path + "/")
            }
        }
        if (model)
            walk(null, "")
        return paths
    }

    // Makes the row shown at the position given (held to the rows there
    // are) the current one and scrolls it into view.
    function moveCurrentTo(position) {
        var paths = shownPaths()
        if (paths.length === 0)
            return
        position = Math.max(0, Math.min(position, paths.length - 1))
        currentPath = paths[position]
        var top = position * rowHeight
        if (top < flickable.contentY)
            flickable.contentY = top
        else if (top + rowHeight > flickable.contentY + flickable.height)
            flickable.contentY = top + rowHeight - flickable.height
    }

    // Moves the current row by a number of rows shown; without one, the
    // first row becomes current.
    function moveCurrent(step) {
        var position = shownPaths().indexOf(currentPath)
        moveCurrentTo(position < 0 ? 0 : position + step)
    }

    function collapseOrGoUp() {
        var index = currentIndex
        if (!index)
            return
        if (isExpanded(index))
            collapse(index)
        else if (model.parent(index).valid)
            moveCurrentTo(shownPaths().indexOf(pathOf(model.parent(index))))
    }

    // The row under a click becomes current and the keys come here.
    function clickedOn(index) {
        currentPath = pathOf(index)
        forceActiveFocus(Qt.MouseFocusReason)
    }

    // Plain keys only: with Ctrl and the like they stay the window's.
    function isTreeKey(event) {
        if ((event.modifiers & ~Qt.KeypadModifier) !== Qt.NoModifier)
            return false
        switch (event.key) {
        case Qt.Key_Up:
        case Qt.Key_Down:
        case Qt.Key_PageUp:
        case Qt.Key_PageDown:
        case Qt.Key_Home:
        case Qt.Key_End:
        case Qt.Key_Left:
        case Qt.Key_Right:
        case Qt.Key_Return:
        case Qt.Key_Enter:
            return true
        }
        return false
    }

    function pageRows() {
        return Math.max(1, Math.floor(flickable.height / rowHeight))
    }

    onModelChanged: forgetExpansions()
    onClicked: toggle(index)

    Keys.onShortcutOverride: event.accepted = isTreeKey(event)
    Keys.onPressed: {
        if (!isTreeKey(event)) {
            event.accepted = false
            return
        }
        switch (event.key) {
        case Qt.Key_Up:
            moveCurrent(-1)
            break
        case Qt.Key_Down:
            moveCurrent(1)
            break
        case Qt.Key_PageUp:
            moveCurrent(-pageRows())
            break
        case Qt.Key_PageDown:
            moveCurrent(pageRows())
            break
        case Qt.Key_Home:
            moveCurrentTo(0)
            break
        case Qt.Key_End:
            moveCurrentTo(shownPaths().length - 1)
            break
        case Qt.Key_Right:
            if (currentIndex)
                expand(currentIndex)
            break
        case Qt.Key_Left:
            collapseOrGoUp()
            break
        case Qt.Key_Return:
        case Qt.Key_Enter:
            if (currentIndex)
                activated(currentIndex)
            break
        }
        event.accepted = true
    }

    Connections {
        target: tree.model
        ignoreUnknownSignals: true
        function onModelReset() {
            tree.forgetExpansions()
        }
        function onRowsRemoved() {
            tree.forgetExpansions()
        }
    }

    Flickable {
        id: flickable
        anchors.fill: parent
        contentWidth: width
        contentHeight: topLevel.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // Shown whenever the rows are taller than the view, so that it
        // never fades (a fade is a pause on the animation clock).
        ScrollBar.vertical: ScrollBar {
            id: scrollBar
            policy: flickable.contentHeight > flickable.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Column {
            id: topLevel
            width: tree.rowWidth

            Repeater {
                model: DelegateModel {
                    id: topRows
                    model: tree.model
                    delegate: Loader {
                        width: topLevel.width
                        sourceComponent: entryComponent
                        onLoaded: {
                            item.depth = 0
                            item.modelIndex = topRows.modelIndex(index)
                            item.listed = Qt.binding(function() { return index >= 0 })
                        }
                    }
                }
            }
        }
    }

    Component {
        id: entryComponent

        Column {
            id: entry

            property int depth: 0
            property var modelIndex: null
            // False once its row has left the model (a new book's outline
            // came), while the entry waits to be deleted: its index then
            // points nowhere, and an expansion in that time must not make
            // rows under it.
            property bool listed: true
            readonly property string path: modelIndex ? tree.pathOf(modelIndex) : ""
            readonly property bool hasChildren: modelIndex !== null && tree.model !== null
                                                && tree.model.hasChildren(modelIndex)
            readonly property bool expanded: listed && tree.expansions >= 0 && tree.expandedPaths[path] === true

            width: parent ? parent.width : 0

            Rectangle {
                id: row
                objectName: "contentsRow"
                width: entry.width
                height: tree.rowHeight
                color: entry.path !== "" && entry.path === tree.currentPath ? Theme.contentsCurrentRow
                                                                           : hover.containsMouse ? "#DCDCDC" : "#FFF"

                MouseArea {
                    id: hover
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        tree.clickedOn(entry.modelIndex)
                        tree.clicked(entry.modelIndex)
                    }
                }

                Item {
                    id: indicator
                    x: tree.indentation * entry.depth
                    width: tree.indentation
                    height: tree.indentation
                    anchors.verticalCenter: parent.verticalCenter
                    visible: entry.hasChildren

                    Text {
                        anchors.centerIn: parent
                        text: entry.expanded ? "\u25e2" : "\u25e5"
                        textFormat: Text.PlainText
                        color: "red"
                        font.pointSize: 8
                        rotation: 45
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            tree.clickedOn(entry.modelIndex)
                            tree.toggle(entry.modelIndex)
                        }
                    }
                }

                Text {
                    objectName: "contentsRowTitle"
                    anchors.left: parent.left
                    anchors.leftMargin: tree.indentation * (entry.depth + 1) + 7
                    anchors.right: pageText.left
                    anchors.rightMargin: 7
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelIndex && tree.model ? String(tree.model.data(entry.modelIndex) || "") : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "#232323"
                    font.pixelSize: 12
                }

                Text {
                    id: pageText
                    anchors.right: parent.right
                    anchors.rightMargin: 7
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelIndex && tree.model ? tree.model.userRoleData(entry.modelIndex) : ""
                    textFormat: Text.PlainText
                    color: "#7e7e7e"
                    font.pixelSize: 12
                }
            }

            // The entries below, made while this one is expanded.
            Loader {
                width: entry.width
                active: entry.expanded
                visible: active
                sourceComponent: Column {
                    Repeater {
                        model: DelegateModel {
                            id: childRows
                            model: tree.model
                            rootIndex: entry.modelIndex
                            delegate: Loader {
                                width: entry.width
                                sourceComponent: entryComponent
                                onLoaded: {
                                    item.depth = entry.depth + 1
                                    item.modelIndex = childRows.modelIndex(index)
                                    item.listed = Qt.binding(function() { return index >= 0 })
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
