import QtQuick
import Kelvarin.HUD

// The colour roles the Qt Quick Controls draw with, taken from the kit's ramps, so ordinary
// controls (combo boxes, switches, buttons, fields, dialogs) follow the window's scheme.
//   palette: Theme.dark ? darkControls : lightControls
Palette {
    property HUDPalette ramps: Theme.lightPalette

    window: ramps.neutral.step2
    windowText: ramps.neutral.step12
    base: ramps.neutral.step1
    alternateBase: ramps.neutral.step2
    text: ramps.neutral.step12
    placeholderText: ramps.neutral.step10
    button: ramps.neutral.step4
    buttonText: ramps.neutral.step12
    brightText: ramps.neutral.step1
    light: ramps.neutral.step1
    midlight: ramps.neutral.step6
    mid: ramps.neutral.step8
    dark: ramps.accent.step9
    shadow: ramps.neutral.faded(1, 0.6)
    highlight: ramps.accent.step9
    highlightedText: ramps.accent.onSolid
    link: ramps.accent.step11
    linkVisited: ramps.accent.step11
    toolTipBase: ramps.neutral.step3
    toolTipText: ramps.neutral.step12

    disabled.windowText: ramps.neutral.step10
    disabled.text: ramps.neutral.step10
    disabled.buttonText: ramps.neutral.step10
    disabled.button: ramps.neutral.step3
    disabled.mid: ramps.neutral.step6
    disabled.dark: ramps.neutral.step7
}
