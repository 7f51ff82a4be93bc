import QtQuick

// What the shell knows of every section's screen. Each area's <Area>Screen.qml is one of these
// with `required property <Area>Model model`; the shell makes it with the section's model.
Rectangle {
    // What the window's floating toolbar covers at the top, for screens that draw under it.
    property real topInset: 0
    // The section's own controls, which the toolbar places among its islands; none by default.
    property Component toolbarControls: null

    // Asks for the settings where access to every file is granted.
    signal grantAccess

    color: "transparent"
}
