import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// One field of the summary settings: a small label, an optional subtitle and a one-line
// borderless input with its hint; no selection and no context menu. edited(text) follows
// every keystroke; tapped() is a tap on a read-only field.
Item {
    id: root
    property string label: ""
    property string subtitle: ""
    property string hint: ""
    property string text: ""
    property bool obscured: false
    property bool readOnly: false
    readonly property alias input: field
    signal edited(string text)
    signal tapped()

    width: parent ? parent.width : 320
    height: column.height + 20

    Column {
        id: column
        x: 16
        y: 10
        width: parent.width - 32
        spacing: 4
        Text {
            width: parent.width
            text: L10n.Strings.tr(root.label)
            font: AppTextStyle.live.captionFont(600)
            color: AppColors.textSecondary
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Text {
            visible: root.subtitle.length > 0
            width: parent.width
            text: L10n.Strings.tr(root.subtitle)
            font: AppTextStyle.live.captionFont()
            color: AppColors.textTertiary
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Item {
            width: parent.width
            height: 28
            TextInput {
                id: field
                objectName: "fieldInput"
                anchors.fill: parent
                verticalAlignment: TextInput.AlignVCenter
                text: root.text
                readOnly: root.readOnly
                selectByMouse: false
                echoMode: root.obscured ? TextInput.Password : TextInput.Normal
                passwordCharacter: "•"
                inputMethodHints: root.obscured ? (Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText)
                                                : Qt.ImhNoPredictiveText
                font: AppTextStyle.live.bodyFont()
                color: AppColors.textPrimary
                clip: true
                onTextEdited: root.edited(text)
            }
            Text {
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                visible: field.text.length === 0
                text: root.hint
                font: AppTextStyle.live.bodyFont()
                color: AppColors.textTertiary
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            MouseArea {
                anchors.fill: parent
                visible: root.readOnly
                onClicked: root.tapped()
            }
        }
    }
}
