import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// The conversation's header row: back, the title block, the summary, chat information and
// topic buttons; under it, the row of an accessory view when one is given.
FrostedBar {
    id: root
    objectName: "conversationHeader"
    property string title: ""
    property string subtitle: ""
    // Somebody is typing or sending: the subtitle in the brand colour.
    property bool chatActionActive: false
    property bool isForum: false
    property bool showBack: true
    property real rowHeight: 48
    property bool border: true
    property Component accessory: null
    signal back()
    signal titleTapped()
    signal summaryTapped()
    signal infoTapped()
    signal topicModeTapped()

    height: rowHeight + (accessory ? 44 : 0)
    borderWidth: border ? 0.5 : 0
    borderColor: FrostedStyle.opacity(AppColors.glassBorder, 0.35)

    Row {
        id: leading
        x: root.showBack ? 6 : 14
        height: root.rowHeight
        DesktopClickable {
            objectName: "conversationBack"
            visible: root.showBack
            width: visible ? 36 : 0
            height: 36
            anchors.verticalCenter: parent.verticalCenter
            radius: 18
            tooltip: L10n.Strings.tr("chatBack")
            onTapped: root.back()
            AppIcon {
                anchors.centerIn: parent
                icon: "back"
                size: 22
            }
        }
    }

    DesktopClickable {
        id: titleBlock
        objectName: "conversationTitleBlock"
        anchors.left: leading.right
        anchors.leftMargin: 6
        anchors.right: buttons.left
        anchors.rightMargin: 8
        height: root.rowHeight
        radius: 8
        onTapped: root.isForum ? root.titleTapped() : root.infoTapped()
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            Row {
                width: parent.width
                spacing: 4
                Text {
                    id: titleText
                    objectName: "conversationTitle"
                    width: Math.min(implicitWidth, parent.width - (chevron.visible ? chevron.width + 4 : 0))
                    textFormat: Text.PlainText
                    text: root.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: AppTextStyle.live.pixelSize(15)
                    font.weight: Font.DemiBold
                    color: AppColors.textPrimary
                }
                Text {
                    id: chevron
                    visible: root.isForum
                    anchors.verticalCenter: titleText.verticalCenter
                    text: "⌄"
                    font.pixelSize: AppTextStyle.live.pixelSize(13)
                    color: AppColors.textSecondary
                }
            }
            Text {
                objectName: "conversationSubtitle"
                visible: root.subtitle !== ""
                width: parent.width
                textFormat: Text.PlainText
                text: root.subtitle
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: AppTextStyle.live.pixelSize(12)
                color: root.chatActionActive ? AppTheme.brand : AppColors.textSecondary
            }
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 8
        height: root.rowHeight
        spacing: 2
        DesktopClickable {
            objectName: "conversationSummaryButton"
            width: 34
            height: 34
            radius: 17
            anchors.verticalCenter: parent.verticalCenter
            tooltip: L10n.Strings.tr("summarySheetTitle")
            onTapped: root.summaryTapped()
            Text {
                anchors.centerIn: parent
                text: "✦"
                font.pixelSize: AppTextStyle.live.pixelSize(16)
                color: AppColors.textPrimary
            }
        }
        DesktopClickable {
            objectName: "conversationInfoButton"
            width: 34
            height: 34
            radius: 17
            anchors.verticalCenter: parent.verticalCenter
            tooltip: L10n.Strings.tr("chatInfoTitle")
            onTapped: root.infoTapped()
            AppIcon {
                anchors.centerIn: parent
                icon: "info"
                size: 20
            }
        }
        DesktopClickable {
            objectName: "conversationTopicButton"
            visible: root.isForum
            width: visible ? 34 : 0
            height: 34
            radius: 17
            anchors.verticalCenter: parent.verticalCenter
            tooltip: L10n.Strings.tr("topicChatTopicTitle")
            onTapped: root.topicModeTapped()
            AppIcon {
                anchors.centerIn: parent
                icon: "chat"
                size: 20
            }
        }
    }

    Loader {
        objectName: "conversationHeaderAccessory"
        y: root.rowHeight
        width: root.width
        height: 44
        active: root.accessory !== null
        sourceComponent: root.accessory
    }
}
