import QtQuick 2.15

// The root scene of tests that start the application object without scenes.
Item {
    function showFirstLoginInfo() {}
}
