import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// One ranked consumer: icon, title, what and where it is, and its size. Clicking opens it (in the
// city, or the file manager); the round button follows it into the section that can act on it.
ListItemRow {
    id: root

    required property var row

    title: row.title
    detail: row.subtitle
    sizeText: row.sizeText
    sizeDimmed: row.isCounting
    help: row.help
    highlightsHover: true
    showsGo: true
    goSymbol: row.goSymbol
    goHelp: row.goHelp

    BreakdownItemIcon {
        row: root.row
    }
}
