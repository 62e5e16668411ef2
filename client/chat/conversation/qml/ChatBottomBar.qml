import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Conversation

// The bottom of an open chat: the composer, or in its place the join, bot start, channel
// mute or disabled bar, as the chat's state decides.
Item {
    id: root
    required property ConversationBars bars
    // The screen's composer, shown while the user may write.
    property Component composer: null

    readonly property int bar: bars.bar
    implicitHeight: bar === ConversationBar.Composer && composerLoader.item
                    ? composerLoader.item.implicitHeight : 60

    Loader {
        id: composerLoader
        objectName: "composerPlace"
        anchors.fill: parent
        active: root.bar === ConversationBar.Composer
        sourceComponent: root.composer
    }

    // The shape the four bars share: a rounded panel where the composer would be.
    Rectangle {
        id: panel
        objectName: "bottomBarPanel"
        visible: root.bar !== ConversationBar.Composer
        anchors.fill: parent
        anchors.margins: 8
        radius: 16
        color: AppColors.card
        border.color: AppColors.separator
        border.width: 1

        ConversationPillButton {
            objectName: "joinBarButton"
            visible: root.bar === ConversationBar.Join
            anchors.fill: parent
            anchors.margins: 4
            text: L10n.Strings.tg(root.bars.joinLabelKey)
            inert: root.bars.joinRequestSent || root.bars.joining
            onClicked: root.bars.join()
        }
        ConversationPillButton {
            objectName: "botStartButton"
            visible: root.bar === ConversationBar.BotStart
            anchors.fill: parent
            anchors.margins: 4
            text: L10n.Strings.tr("startButton")
            onClicked: root.bars.startBot()
        }
        Item {
            objectName: "channelMuteBar"
            visible: root.bar === ConversationBar.ChannelMute
            anchors.fill: parent
            Row {
                anchors.centerIn: parent
                spacing: 8
                ConversationGlyph {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: root.bars.muted ? "bellOff" : "bell"
                    size: 20
                    color: AppTheme.brand
                }
                Text {
                    objectName: "muteLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.Strings.tr(root.bars.muteLabelKey)
                    font: AppTextStyle.live.bodyFont(600)
                    color: AppTheme.brand
                    textFormat: Text.PlainText
                }
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                onTapped: root.bars.toggleMute()
            }
        }
        Text {
            objectName: "disabledText"
            visible: root.bar === ConversationBar.Disabled
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            text: root.bars.disabledText
            font: AppTextStyle.live.footnoteFont()
            color: AppColors.textSecondary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
}
