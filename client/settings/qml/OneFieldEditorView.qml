import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// One text value on a page of its own: an optional prefix, the field, a clear control and,
// with a limit, the character counter. Save answers the trimmed text through saved().
SettingsPage {
    id: root
    objectName: "oneFieldEditorView"
    property string initialText: ""
    property string hint: ""
    property string prefix: ""
    property bool multiline: false
    property int maxLength: 0
    // Plain text without suggestions, as for a username.
    property bool plainKeys: false
    readonly property OneFieldEditorState state: editorState
    signal saved(string text)

    function save() {
        const answer = editorState.answer()
        root.saved(answer)
        root.close()
    }

    OneFieldEditorState {
        id: editorState
        maxLength: root.maxLength
        // A refused input: the field takes the kept text back.
        onTextChanged: {
            if (field.text !== editorState.text) {
                field.text = editorState.text
                field.cursorPosition = field.length
            }
        }
    }
    Component.onCompleted: {
        editorState.text = root.initialText
        field.text = editorState.text
        field.cursorPosition = field.length
        Qt.callLater(() => field.forceActiveFocus())
    }
    header.trailing: Text {
        objectName: "saveButton"
        text: L10n.Strings.tr("accentColorPickerSave")
        font: AppTextStyle.live.bodyFont(600)
        color: AppTheme.brand
        textFormat: Text.PlainText
        TapHandler {
            onTapped: root.save()
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    SettingsCard {
        width: parent ? parent.width : 320
        Item {
            width: parent ? parent.width : 320
            height: Math.max(48, field.implicitHeight + 16)
            Text {
                id: prefixText
                objectName: "fieldPrefix"
                visible: root.prefix.length > 0
                x: 16
                y: 8 + field.topPadding
                text: root.prefix
                font: AppTextStyle.live.bodyFont()
                color: AppColors.textSecondary
                textFormat: Text.PlainText
            }
            TextArea {
                id: field
                objectName: "editorField"
                x: prefixText.visible ? prefixText.x + prefixText.width + 2 : 12
                y: 8
                width: clearButton.x - x - 4
                height: root.multiline ? Math.min(implicitHeight, 4 * font.pixelSize * 1.4 + topPadding + bottomPadding)
                                       : implicitHeight
                background: null
                leftPadding: prefixText.visible ? 0 : 4
                placeholderText: L10n.Strings.tr(root.hint)
                placeholderTextColor: AppColors.textTertiary
                color: AppColors.textPrimary
                font: AppTextStyle.live.bodyFont()
                wrapMode: root.multiline ? TextEdit.Wrap : TextEdit.NoWrap
                textFormat: TextEdit.PlainText
                inputMethodHints: root.plainKeys ? (Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase)
                                                 : Qt.ImhNoAutoUppercase
                onTextChanged: if (editorState.text !== text) editorState.text = text
                // Enter saves a single line; in several lines it breaks the line.
                function enter(event) {
                    event.accepted = !root.multiline
                    if (!root.multiline)
                        root.save()
                }
                Keys.onReturnPressed: event => field.enter(event)
                Keys.onEnterPressed: event => field.enter(event)
            }
            AppIcon {
                id: clearButton
                objectName: "clearButton"
                visible: editorState.clearVisible
                icon: "close"
                size: 18
                color: AppColors.textTertiary
                x: parent.width - 12 - width
                anchors.verticalCenter: parent.verticalCenter
                TapHandler {
                    enabled: clearButton.visible
                    onTapped: editorState.clear()
                }
            }
        }
    }
    Text {
        objectName: "counter"
        visible: root.maxLength > 0
        width: parent ? parent.width - 16 : 0
        horizontalAlignment: Text.AlignRight
        text: editorState.counterText
        font: AppTextStyle.live.captionFont()
        color: AppColors.textSecondary
        textFormat: Text.PlainText
    }
}
