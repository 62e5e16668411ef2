import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Info
import Vesk.L10n as L10n

// The group's apps: files, album, videos, pinned messages and the summary.
FrostedCard {
    id: root
    objectName: "chatInfoAppsCard"
    required property ChatInfoViewModel model
    signal openSharedMedia(int tab, string titleKey)
    signal openPinned()
    signal openSummary()

    implicitHeight: body.implicitHeight

    Column {
        id: body
        width: parent.width
        SettingsRow {
            label: "chatInfoGroupApps"
            showChevron: true
            tappable: false
        }
        Item {
            width: parent.width
            height: grid.height + 14
            IconGrid {
                id: grid
                x: 14
                width: parent.width - 28
                columns: root.model.columnsFor(width)
                runSpacing: 14
                Repeater {
                    model: [
                        {name: "files", label: L10n.Strings.tg("topicPostContentFile"), icon: "file", color: "#007AFF"},
                        {name: "album", label: L10n.Strings.tr("chatInfoAlbum"), icon: "image", color: "#34C759"},
                        {name: "videos", label: L10n.Strings.tr("chatInfoGroupVideos"), icon: "video", color: "#FF9500"},
                        {name: "pinned", label: L10n.Strings.tg("chatInfoPinnedHighlights"), icon: "pin", color: "#FF3B30"},
                        {name: "summary", label: L10n.Strings.tr("summarySheetTitle"), icon: "pencil", color: "#AF52DE"}
                    ]
                    delegate: ChatInfoTile {
                        required property var modelData
                        objectName: "chatInfoApp_" + modelData.name
                        side: 40
                        label: modelData.label
                        icon: modelData.icon
                        tint: modelData.color
                        iconColor: "white"
                        onTapped: {
                            switch (modelData.name) {
                            case "files": root.openSharedMedia(1, "chatInfoGroupFiles"); break
                            case "album": root.openSharedMedia(0, "chatInfoGroupAlbum"); break
                            case "videos": root.openSharedMedia(4, "chatInfoGroupVideos"); break
                            case "pinned": root.openPinned(); break
                            default: root.openSummary()
                            }
                        }
                    }
                }
            }
        }
    }
}
