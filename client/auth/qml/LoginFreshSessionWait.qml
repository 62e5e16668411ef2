import QtQuick
import Vesk.Auth
import QtQuick.Controls
import QtQuick.Layouts
import Vesk.Theme
import Vesk.L10n as L10n
import Vesk.Components

// A restored account mints its new session.
ColumnLayout {
    spacing: 16

    Text {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: L10n.Strings.tr("accountBackupFreshSessionWaiting")
        font.pixelSize: 16
        font.weight: Font.DemiBold
        color: AppColors.textPrimary
    }
    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        width: 28
        height: 28
        running: WindowScene.seen
    }
}
