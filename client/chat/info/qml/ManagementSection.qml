import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A caption in the secondary colour above a card of rows.
Column {
    id: root
    property string caption: ""
    default property alias rows: card.rows
    spacing: 6

    Text {
        x: 14
        width: parent.width - 28
        text: L10n.Strings.tr(root.caption)
        font: AppTextStyle.live.footnoteFont(500)
        color: AppColors.textSecondary
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    SettingsCard {
        id: card
        width: parent.width
    }
}
