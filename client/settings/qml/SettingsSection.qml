import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A small section title over a card, with an optional hint below it.
Column {
    id: root
    property string title: ""
    property string hint: ""
    default property alias rows: card.rows
    width: parent ? parent.width : 320
    spacing: 6
    Text {
        visible: root.title.length > 0
        x: 16
        width: parent.width - 32
        text: L10n.Strings.tr(root.title)
        font: AppTextStyle.live.captionFont(600)
        color: AppColors.textSecondary
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    SettingsCard {
        id: card
        width: parent.width
    }
    Text {
        visible: root.hint.length > 0
        x: 16
        width: parent.width - 32
        text: L10n.Strings.tr(root.hint)
        font: AppTextStyle.live.captionFont()
        color: AppColors.textSecondary
        lineHeight: 1.35
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
}
