import Kelvarin.Overview
import QtQuick
import Kelvarin.Review

// The tier symbol before the reclaim fact's title and on the reclaim pins.
SafetySymbol {
    property string tier: "safe"

    isSafe: tier === "safe"
    isColored: false
    size: 10
}
