import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Chat.Composer
import Vesk.L10n as L10n

// The rich text composer's toolbar: format chips, quote and link, then headings, lists,
// code block and table; it scrolls sideways when narrow.
Flickable {
    id: root
    required property RichTextComposerModel composer

    height: 54
    contentWidth: groups.width + 24
    contentHeight: height
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.HorizontalFlick

    component Chip: Rectangle {
        id: chip
        property string label: ""
        property string kind: ""
        property string placeholderKey: ""
        property string tip: ""
        property var action: null
        readonly property bool lit: kind !== "" && root.composer.activeFormats.indexOf(kind) >= 0
        objectName: "richChip_" + label
        width: Math.max(34, text.implicitWidth + 18)
        height: 34
        radius: 10
        color: lit ? Qt.rgba(0.486, 0.227, 0.929, 0.16) : "transparent"
        border.width: lit ? 1 : 0
        border.color: Qt.rgba(0.486, 0.227, 0.929, 0.65)
        Behavior on color { ColorAnimation { duration: 120 } }
        ToolTip.visible: tip !== "" && hover.hovered
        ToolTip.text: tip
        HoverHandler { id: hover }
        Text {
            id: text
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: chip.label
            font.pixelSize: AppTextStyle.live.pixelSize(15)
            font.weight: Font.DemiBold
            color: chip.lit ? "#7C3AED" : AppColors.textPrimary
        }
        MouseArea {
            anchors.fill: parent
            // Keeps the field's selection: the chip never takes the focus.
            onPressed: mouse => mouse.accepted = true
            onClicked: {
                if (chip.action)
                    chip.action()
                else
                    root.composer.toggleFormat(chip.kind, chip.placeholderKey)
            }
        }
    }

    component Group: Rectangle {
        default property alias chips: row.data
        width: row.width + 8
        height: 42
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: AppColors.separator
        Row {
            id: row
            x: 4
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
        }
    }

    Row {
        id: groups
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Group {
            Chip { label: L10n.Strings.tr("richTextComposerFormatBoldMark"); kind: "textEntityTypeBold"; placeholderKey: "richTextComposerFormatBold" }
            Chip { label: L10n.Strings.tr("richTextComposerFormatItalicMark"); kind: "textEntityTypeItalic"; placeholderKey: "richTextComposerFormatItalic" }
            Chip { label: L10n.Strings.tr("richTextComposerFormatUnderlineMark"); kind: "textEntityTypeUnderline"; placeholderKey: "richTextComposerFormatUnderline" }
            Chip { label: L10n.Strings.tr("richTextComposerFormatStrikethroughMark"); kind: "textEntityTypeStrikethrough"; placeholderKey: "richTextComposerFormatStrikethrough" }
        }
        Group {
            Chip { label: "</>"; kind: "textEntityTypeCode"; placeholderKey: "richTextComposerFormatCode" }
            Chip { label: L10n.Strings.tr("richTextComposerFormatSpoiler"); kind: "textEntityTypeSpoiler"; placeholderKey: "richTextComposerFormatSpoiler" }
            Chip { label: "❝"; tip: L10n.Strings.tr("messageActionQuote"); action: () => root.composer.toggleFormat("textEntityTypeBlockQuote", "messageActionQuote") }
            Chip { label: "🔗"; tip: L10n.Strings.tr("sharedMediaLinks"); action: () => root.composer.insertLink() }
        }
        Group {
            Chip { label: "H1"; action: () => root.composer.insertHeading() }
            Chip { label: "•"; action: () => root.composer.insertList("- ") }
            Chip { label: "1."; action: () => root.composer.insertList("1. ") }
            Chip { label: "☑"; action: () => root.composer.insertList("- [ ] ") }
            Chip { label: "{ }"; tip: L10n.Strings.tr("richTextComposerFormatCode"); action: () => root.composer.insertCodeBlock() }
            Chip { objectName: "richInsertTable"; label: "▦"; tip: L10n.Strings.tr("richTextComposerInsertTable"); action: () => root.composer.insertTable() }
        }
    }
}
