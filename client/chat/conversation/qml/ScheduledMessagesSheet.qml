import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Conversation
import Vesk.L10n as L10n

// The chat's scheduled messages with their sending times; each can be cancelled.
MessageSheetFrame {
    id: root
    required property ScheduledMessagesModel scheduled

    objectName: "scheduledSheet"
    title: L10n.Strings.tr("composerScheduledMessages")
    icon: "clock"
    heightFraction: 0.65
    cornerRadius: 28
    handleWidth: 36
    fitContent: true
    contentHeight: scheduled.loading || list.count === 0 ? 120 : list.contentHeight + list.topMargin + list.bottomMargin

    Spinner {
        objectName: "scheduledLoading"
        anchors.centerIn: parent
        width: 24
        height: 24
        visible: root.scheduled.loading
    }
    Text {
        objectName: "scheduledEmpty"
        anchors.centerIn: parent
        visible: !root.scheduled.loading && list.count === 0
        text: L10n.Strings.tr("composerScheduledEmpty")
        color: AppColors.textSecondary
        font.pixelSize: 15
        textFormat: Text.PlainText
    }
    ListView {
        id: list
        objectName: "scheduledList"
        anchors.fill: parent
        visible: !root.scheduled.loading && count > 0
        clip: true
        spacing: 8
        topMargin: 12
        bottomMargin: 16
        model: root.scheduled.messages
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {}
        delegate: Rectangle {
            id: tile
            required property var messageId
            required property string text
            required property string subtitle
            objectName: "scheduledRow"
            x: 16
            width: ListView.view.width - 32
            height: Math.max(56, texts.implicitHeight + 20)
            radius: 16
            color: AppColors.card
            border.width: 1
            border.color: AppColors.separator
            Column {
                id: texts
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 28 - cancelButton.width - 10
                spacing: 3
                Text {
                    objectName: "scheduledText"
                    width: parent.width
                    text: tile.text
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: AppColors.textPrimary
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "scheduledTime"
                    text: tile.subtitle
                    font.pixelSize: 12
                    color: AppColors.textSecondary
                    textFormat: Text.PlainText
                }
            }
            Rectangle {
                id: cancelButton
                objectName: "scheduledCancelButton"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: cancelText.implicitWidth + 24
                height: 32
                radius: 16
                color: cancelArea.containsMouse ? AppColors.hover : "transparent"
                Text {
                    id: cancelText
                    anchors.centerIn: parent
                    text: L10n.Strings.tr("downloadManagerCancel")
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: AppTheme.brand
                    textFormat: Text.PlainText
                }
                MouseArea {
                    id: cancelArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.scheduled.cancel(tile.messageId)
                }
            }
        }
    }
}
