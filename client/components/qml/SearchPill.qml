import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A pill that looks like a search field and opens the real search when tapped.
FrostedPill {
    id: root
    signal tapped()
    height: 36
    implicitHeight: 36
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: "search"
            size: 16
            color: AppColors.textTertiary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: L10n.Strings.tr("topicChatSearch")
            font: AppTextStyle.live.calloutFont()
            color: AppColors.textTertiary
        }
    }
    TapHandler {
        onTapped: root.tapped()
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
