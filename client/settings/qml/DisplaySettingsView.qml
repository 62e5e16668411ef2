import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// How chats, the chat list, the sidebar and the unread badges look: switches, the chat
// wallpaper and the group assistant's place, each written at once.
SettingsPage {
    id: root
    objectName: "displaySettingsView"
    title: "appearanceDisplay"
    property DisplaySettingsViewModel model: DisplaySettingsViewModel {}

    SettingsSection {
        AppearanceSwitchRows {
            settings: root.model
            model: root.model.firstSwitches
        }
    }

    SettingsSection {
        title: "appearanceChatView"
        Text {
            x: 16
            width: parent.width - 32
            topPadding: 14
            text: L10n.Strings.tr("appearanceChatWallpaper")
            font: AppTextStyle.live.calloutFont(500)
            color: AppColors.textPrimary
            textFormat: Text.PlainText
        }
        Item {
            width: parent ? parent.width : 320
            height: tiles.height + 28
            Row {
                id: tiles
                y: 14
                readonly property real gap: Math.max(8, (parent.width - 32 - 4 * 72) / 3)
                x: 16
                spacing: gap
                Repeater {
                    model: root.model.wallpapers
                    delegate: WallpaperPreviewTile {
                        required property var modelData
                        objectName: "wallpaper_" + modelData.id
                        wallpaperId: modelData.id
                        labelKey: modelData.labelKey
                        selected: modelData.selected
                        onTapped: root.model.setWallpaper(modelData.id)
                    }
                }
            }
        }
        InsetDivider {
            indent: 16
        }
        AppearanceSwitchRows {
            settings: root.model
            model: root.model.chatViewSwitches
        }
    }

    SettingsSection {
        title: "appearanceChatList"
        AppearanceSwitchRows {
            settings: root.model
            model: root.model.chatListSwitches
        }
    }

    SettingsSection {
        title: "appearanceGroupAssistantPosition"
        Repeater {
            model: root.model.placements
            delegate: Column {
                required property var modelData
                required property int index
                width: parent ? parent.width : 320
                InsetDivider {
                    visible: parent.index > 0
                    indent: 52
                }
                AppearanceChoiceRow {
                    objectName: "placementRow_" + parent.index
                    icon: parent.modelData.icon
                    label: parent.modelData.labelKey
                    selected: parent.modelData.selected
                    onTapped: root.model.setPlacement(parent.modelData.placement)
                }
            }
        }
    }

    SettingsSection {
        title: "appearanceUnreadBadge"
        AppearanceSwitchRows {
            settings: root.model
            model: root.model.badgeSwitches
        }
    }
}
