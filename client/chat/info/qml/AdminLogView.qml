import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Info
import Vesk.L10n as L10n

// The admin event log of a supergroup or channel: the kinds to show, then one card per
// event. Pulling the list down past its top reads the log again.
Item {
    id: root
    objectName: "adminLogView"
    property var chatId: 0
    property StackView navigator: null
    readonly property alias model: vm

    AdminLogViewModel {
        id: vm
        chatId: root.chatId
    }
    Component.onCompleted: vm.load()

    ChatWallpaperLayer {
        anchors.fill: parent
    }

    NavHeader {
        id: header
        z: 2
        width: root.width
        title: "groupManagementLogTitle"
        navigator: root.navigator
        trailing: Hoverable {
            objectName: "adminLogRefresh"
            implicitWidth: 36
            implicitHeight: 36
            enabled: !vm.loading
            onTapped: vm.load()
            Text {
                anchors.centerIn: parent
                text: "\u21bb"
                font.pixelSize: 22
                color: AppTheme.brand
                textFormat: Text.PlainText
            }
        }
    }

    Flow {
        id: filters
        objectName: "adminLogFilters"
        anchors.top: header.bottom
        anchors.topMargin: 10
        x: 16
        width: parent.width - 32
        spacing: 8
        Repeater {
            model: vm.filterLabels
            delegate: Rectangle {
                id: chip
                required property int index
                required property string modelData
                readonly property bool on: (vm.filterMask >> index) & 1
                objectName: "adminLogFilter_" + index
                width: chipText.implicitWidth + 28
                height: 30
                radius: 15
                color: chip.on ? AppTheme.brand : AppColors.fill
                border.width: chip.on ? 0 : 0.5
                border.color: AppColors.separator
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: L10n.Strings.tr(chip.modelData)
                    font: AppTextStyle.live.footnoteFont(500)
                    color: chip.on ? "white" : AppColors.textPrimary
                    textFormat: Text.PlainText
                }
                Hoverable {
                    anchors.fill: parent
                    onTapped: vm.setFilter(chip.index, !chip.on)
                }
            }
        }
    }

    Spinner {
        anchors.centerIn: parent
        visible: vm.loading
    }
    Text {
        objectName: "adminLogNoPermission"
        visible: !vm.loading && vm.noPermission
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        horizontalAlignment: Text.AlignHCenter
        text: L10n.Strings.tr("groupManagementLogNoPermission")
        font: AppTextStyle.live.bodyFont()
        color: AppColors.textSecondary
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    EmptyState {
        objectName: "adminLogEmpty"
        visible: !vm.loading && !vm.noPermission && events.count === 0
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        height: 120
        icon: "clock"
        message: L10n.Strings.tr("groupManagementLogEmpty")
    }

    ListView {
        id: events
        objectName: "adminLogList"
        visible: !vm.loading && !vm.noPermission
        anchors.top: filters.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        width: Math.min(parent.width - 32, 720)
        anchors.horizontalCenter: parent.horizontalCenter
        clip: true
        spacing: 8
        model: vm.events
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: DesktopScrollBar {}
        // A pull past the top refreshes.
        onDragEnded: if (contentY < originY - 64) vm.load()
        footer: Item { height: 16 }
        delegate: FrostedCard {
            id: card
            required property string actorName
            required property var actorPhotoFileId
            required property var date
            required property string action
            objectName: "adminLogEvent"
            width: events.width
            implicitHeight: 62
            PhotoAvatar {
                id: avatar
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                size: 38
                name: card.actorName
                fileId: card.actorPhotoFileId
            }
            Text {
                id: name
                objectName: "adminLogActor"
                x: avatar.x + avatar.width + 12
                y: 12
                width: dateText.x - x - 8
                text: card.actorName
                font: AppTextStyle.live.bodyFont(500)
                color: AppColors.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Text {
                id: dateText
                objectName: "adminLogDate"
                x: parent.width - width - 14
                y: 14
                text: card.date > 0 ? DateText.listLabel(card.date) : ""
                font: AppTextStyle.live.footnoteFont()
                color: AppColors.textSecondary
                textFormat: Text.PlainText
            }
            Text {
                objectName: "adminLogAction"
                x: name.x
                anchors.top: name.bottom
                anchors.topMargin: 2
                width: parent.width - x - 14
                text: card.action
                font: AppTextStyle.live.footnoteFont()
                color: AppColors.textSecondary
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }
    }
}
