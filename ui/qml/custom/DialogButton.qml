import QtQuick 2.15
import "../theme"

// The buttons of the dialogs: a dark or coloured rounded button with a white
// Montserrat text of 13 pixels.
StyledButton {
    implicitWidth: 100
    implicitHeight: 32
    padding: 0
    backgroundColor: "#232323"
    fontFamily: Theme.montserrat
    fontHeight: 13
    fontWeiht: Font.DemiBold
}
