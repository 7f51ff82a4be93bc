import QtQuick
import QtQuick.Controls
import Kelvarin.Shell

// Our own About panel: name, icon, version and the acknowledgements as credits.
Dialog {
    id: about
    objectName: "aboutDialog"

    property string displayName
    property string version

    modal: true
    anchors.centerIn: parent
    standardButtons: Dialog.Ok
    width: 380

    Column {
        width: parent.width
        spacing: 8
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/Kelvarin/Shell/assets/RailLogo.svg"
            sourceSize.width: 128
            sourceSize.height: 128
            width: 64
            height: 64
        }
        Label {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: about.displayName
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        Label {
            textFormat: Text.PlainText
            objectName: "aboutVersion"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Version %1").arg(about.version)
        }
        ScrollView {
            width: parent.width
            height: 160
            clip: true
            Column {
                width: about.availableWidth
                Repeater {
                    model: ShellTexts.credits
                    Label {
                        textFormat: Text.PlainText
                        required property var modelData
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData.text
                        font.pixelSize: modelData.isHeading ? 11 : 10
                        font.bold: modelData.isHeading
                        opacity: modelData.isHeading ? 1 : 0.7
                    }
                }
            }
        }
    }
}
