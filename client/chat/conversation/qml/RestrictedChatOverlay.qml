import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Conversation

// Covers a chat closed for breaking the service's terms: a barrier that swallows every
// tap and a card whose two buttons leave the chat or close the screen.
Item {
    id: root
    required property ConversationBars bars

    visible: bars.restricted

    Rectangle {
        objectName: "restrictionBarrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, AppColors.dark ? 0.56 : 0.18)
    }
    // Nothing below reacts while the overlay shows.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    Rectangle {
        objectName: "restrictionCard"
        anchors.centerIn: parent
        width: Math.min(360, root.width - 48)
        height: content.implicitHeight
        radius: 18
        color: AppColors.background
        clip: true

        Column {
            id: content
            width: parent.width
            Item { width: 1; height: 22 }
            Text {
                objectName: "restrictionTitle"
                x: 20
                width: parent.width - 40
                text: L10n.Strings.tr("chatRestrictedTitle")
                font: AppTextStyle.live.bodyLargeFont(700)
                color: AppColors.textPrimary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Item { width: 1; height: 10 }
            Text {
                objectName: "restrictionMessage"
                x: 20
                width: parent.width - 40
                text: L10n.Strings.tr("chatRestrictedTelegramTosMessage")
                font: AppTextStyle.live.footnoteFont()
                color: AppColors.textSecondary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Item { width: 1; height: 20 }
            Rectangle { width: parent.width; height: 1; color: AppColors.separator }
            Row {
                width: parent.width
                height: 44
                RestrictionButton {
                    objectName: "restrictionLeave"
                    width: (parent.width - 1) / 2
                    text: L10n.Strings.tr("chatInfoLeaveGroup")
                    textColor: AppTheme.tagRed
                    busy: root.bars.leaving
                    onClicked: root.bars.leave()
                }
                Rectangle { width: 1; height: parent.height; color: AppColors.separator }
                RestrictionButton {
                    objectName: "restrictionAcknowledge"
                    width: (parent.width - 1) / 2
                    text: L10n.Strings.tr("chatRestrictedAcknowledge")
                    textColor: AppTheme.brand
                    onClicked: root.bars.acknowledgeRestriction()
                }
            }
        }
    }

    component RestrictionButton: Item {
        id: button
        property string text: ""
        property color textColor: AppTheme.brand
        property bool busy: false
        signal clicked()
        height: 44
        Rectangle {
            anchors.fill: parent
            color: AppColors.hover
            visible: hover.hovered
        }
        Text {
            anchors.centerIn: parent
            text: button.text
            font: AppTextStyle.live.bodyFont(600)
            color: button.textColor
            opacity: button.busy ? 0.5 : 1
            textFormat: Text.PlainText
        }
        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
        TapHandler {
            onTapped: if (!button.busy) button.clicked()
        }
    }
}
