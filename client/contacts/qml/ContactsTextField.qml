import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A one-line (or few-line) text field with a hint, for the contacts screens' forms.
Item {
    id: root
    property string hint: ""
    property string text: ""
    property bool multiLine: false
    property int maximumLength: 32767
    property real fontSize: 16
    readonly property alias input: field
    signal edited(string text)
    implicitHeight: multiLine ? Math.max(48, field.contentHeight + 16) : 36

    TextEdit {
        id: field
        objectName: "contactsFieldInput"
        anchors.fill: parent
        anchors.topMargin: root.multiLine ? 8 : 0
        verticalAlignment: root.multiLine ? TextEdit.AlignTop : TextEdit.AlignVCenter
        text: root.text
        textFormat: TextEdit.PlainText
        wrapMode: root.multiLine ? TextEdit.Wrap : TextEdit.NoWrap
        font.pixelSize: root.fontSize
        color: AppColors.textPrimary
        selectionColor: FrostedStyle.opacity(AppTheme.brand, 0.3)
        selectedTextColor: AppColors.textPrimary
        selectByMouse: true
        enabled: root.enabled
        activeFocusOnTab: true
        clip: true
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        onTextChanged: {
            if (!root.multiLine && text.indexOf("\n") >= 0) {
                text = text.replace(/\n/g, "")
                return
            }
            if (text.length > root.maximumLength) {
                text = text.substring(0, root.maximumLength)
                return
            }
            if (text !== root.text)
                root.edited(text)
        }
        Keys.onReturnPressed: event => event.accepted = !root.multiLine
        Keys.onEnterPressed: event => event.accepted = !root.multiLine
    }
    Text {
        anchors.fill: field
        anchors.topMargin: field.anchors.topMargin
        verticalAlignment: field.verticalAlignment
        visible: field.text.length === 0
        text: L10n.Strings.tr(root.hint)
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: root.fontSize
        color: AppColors.textTertiary
    }
}
