import QtQuick

// What the shell knows of every section's screen. Each area's <Area>Screen.qml is one of these
// with `required property <Area>Model model`; the shell makes it with the section's model.
Rectangle {
    // What the window's floating toolbar covers at the top, for screens that draw under it.
    property real topInset: 0
    // The section's own controls, which the toolbar places among its islands; none by default.
    property Component toolbarControls: null
    // Shown where the disk island stands when the section's row names no disk; none by default.
    property Component toolbarLeading: null
    // The session the scan island shows instead of the shell's; its start then asks the screen
    // through `scanRequested`.
    property var toolbarSession: null

    // The scan island's start, for a screen that names its own session.
    signal scanRequested

    // Asks for the settings where access to every file is granted.
    signal grantAccess

    color: "transparent"
}
