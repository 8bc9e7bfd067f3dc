import QtQuick 2.15

// Stand-in of the selection panel.
Rectangle {
    implicitHeight: 45
    color: "#E1E1E1"
}
