import Kelvarin.Settings
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A pane's scrolling grouped form; sections stack top to bottom.
ScrollView {
    id: form

    default property alias sections: column.data

    clip: true
    contentWidth: availableWidth

    ColumnLayout {
        id: column
        width: form.availableWidth - 40
        x: 20
        spacing: 18
    }
}
