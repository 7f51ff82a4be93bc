import Kelvarin.Shell
import QtQuick
import QtQuick.Controls

// A tooltip after the application's registered delay.
ToolTip {
    property int registeredDelay: 350
    delay: registeredDelay
}
