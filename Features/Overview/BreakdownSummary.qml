import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// The used space by category: the bar with the legend under it.
Column {
    id: root

    required property BreakdownPresenter presenter

    width: 520
    spacing: 6

    BreakdownBar {
        objectName: "bar"
        width: parent.width
        presenter: root.presenter
    }

    BreakdownLegend {
        objectName: "legend"
        width: parent.width
        presenter: root.presenter
    }
}
