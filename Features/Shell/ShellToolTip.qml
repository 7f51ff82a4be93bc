import Kelvarin.Shell
import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// A tooltip after the application's registered delay ("NSInitialToolTipDelay").
ToolTip {
    delay: Theme.toolTipDelay
}
