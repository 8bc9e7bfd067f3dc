import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQml.Models 2.15

// The open book's table of contents: titles (always plain text) with their
// page numbers, nested as the outline is; a click on a row or on its
// indicator expands or collapses it, and a click on a row also emits
// clicked(index). Rows are 30 high on white, the one under the mouse grey.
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

    signal clicked(var index)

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

    function isExpanded(index) {
        return expansions >= 0 && expandedPaths[pathOf(index)] === true
    }

    function setExpanded(index, expanded) {
        if (!model || !model.hasChildren(index) || isExpanded(index) === expanded)
            return
        var paths = expandedPaths
        if (expanded)
            paths[pathOf(index)] = true
        else
            delete paths[pathOf(index)]
        expandedPaths = paths
        ++expansions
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
    }

    onModelChanged: forgetExpansions()
    onClicked: toggle(index)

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
            readonly property string path: modelIndex ? tree.pathOf(modelIndex) : ""
            readonly property bool hasChildren: modelIndex !== null && tree.model !== null
                                                && tree.model.hasChildren(modelIndex)
            readonly property bool expanded: tree.expansions >= 0 && tree.expandedPaths[path] === true

            width: parent ? parent.width : 0

            Rectangle {
                id: row
                width: entry.width
                height: tree.rowHeight
                color: hover.containsMouse ? "#DCDCDC" : "#FFF"

                MouseArea {
                    id: hover
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: tree.clicked(entry.modelIndex)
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
                        onClicked: tree.toggle(entry.modelIndex)
                    }
                }

                Text {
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
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
