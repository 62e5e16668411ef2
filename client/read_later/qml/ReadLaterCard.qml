import QtQuick
import Vesk.Theme
import Vesk.Components

// One saved message: an unread dot, the chat's title and the date, and the preview. It
// follows a drag toward the leading edge over a red strip and springs back unless the
// release removed it.
Item {
    id: root
    required property string key
    required property var chatId
    required property var messageId
    required property string title
    required property string preview
    required property string dateText
    required property bool read
    objectName: "readLaterCard_" + key
    signal activated()
    signal releasedAt(real dx)

    implicitHeight: 76

    Rectangle {
        objectName: "readLaterDeleteStrip"
        anchors.fill: card
        radius: 12
        visible: card.x < 0
        color: Qt.rgba(AppTheme.unreadBadge.r, AppTheme.unreadBadge.g, AppTheme.unreadBadge.b, 0.9)
        AppIcon {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            icon: "close"
            size: 22
            color: "white"
        }
    }

    Rectangle {
        id: card
        objectName: "readLaterCardBody"
        x: 0
        y: 0
        width: root.width - 24
        height: root.height
        radius: 12
        color: AppColors.glass
        border.width: 0.5
        border.color: AppColors.glassBorder
        Component.onCompleted: x = 12
        Behavior on x {
            enabled: !drag.active
            NumberAnimation { duration: 160 }
        }

        Row {
            id: firstLine
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 12
            spacing: 6
            Rectangle {
                objectName: "readLaterUnreadDot"
                visible: !root.read
                width: 8
                height: 8
                radius: 4
                anchors.verticalCenter: parent.verticalCenter
                color: AppTheme.brand
            }
            Text {
                objectName: "readLaterTitle"
                width: parent.width - date.width - (root.read ? 0 : 14) - 6
                textFormat: Text.PlainText
                text: root.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: AppColors.textPrimary
            }
            Text {
                id: date
                textFormat: Text.PlainText
                text: root.dateText
                font.pixelSize: 12
                color: AppColors.textTertiary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Text {
            objectName: "readLaterPreview"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: firstLine.bottom
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 4
            textFormat: Text.PlainText
            text: root.preview
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 2
            font.pixelSize: 14
            color: AppColors.textSecondary
        }
    }

    TapHandler {
        onTapped: root.activated()
    }
    DragHandler {
        id: drag
        target: null
        xAxis.enabled: true
        yAxis.enabled: false
        onActiveChanged: {
            if (active)
                return
            const dx = card.x - 12
            card.x = 12
            root.releasedAt(dx)
        }
        onTranslationChanged: card.x = 12 + Math.min(0, translation.x)
    }
}
