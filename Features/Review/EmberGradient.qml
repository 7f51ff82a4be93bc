import Kelvarin.Review
import QtQuick
import Kelvarin.HUD

// The fire: warning into danger, leading to trailing; resolves against the scheme it is drawn in.
Gradient {
    orientation: Gradient.Horizontal
    GradientStop {
        position: 0
        color: Scheme.palette.warning.step9
    }
    GradientStop {
        position: 0.5
        color: Scheme.palette.danger.step9
    }
    GradientStop {
        position: 1
        color: Scheme.palette.danger.step10
    }
}
