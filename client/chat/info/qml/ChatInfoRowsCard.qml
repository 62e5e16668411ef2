import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Info
import Vesk.L10n as L10n

// The entries into the chat's other screens.
SettingsCard {
    id: root
    objectName: "chatInfoRowsCard"
    required property ChatInfoViewModel model
    signal openChatSearch()
    signal openSummary()
    signal openScheduled()
    signal openFolders()
    signal openSharedMedia(int tab, string titleKey)
    signal openManagement()

    readonly property bool mediaRows: !root.model.isGroupOrChannel
    readonly property bool manageRow: root.model.isGroupOrChannel && root.model.isAdmin

    SettingsRow {
        objectName: "chatInfoSearchRow"
        label: "chatInfoSearchHistory"
        showChevron: true
        onTapped: root.openChatSearch()
    }
    InsetDivider {}
    SettingsRow {
        objectName: "chatInfoSummaryRow"
        label: "summarySheetTitle"
        showChevron: true
        onTapped: root.openSummary()
    }
    InsetDivider {}
    SettingsRow {
        objectName: "chatInfoScheduledRow"
        label: "composerScheduledMessages"
        showChevron: true
        onTapped: root.openScheduled()
    }
    InsetDivider {}
    SettingsRow {
        objectName: "chatInfoFoldersRow"
        label: "chatInfoChatFolders"
        showChevron: true
        onTapped: root.openFolders()
    }
    InsetDivider { visible: root.mediaRows }
    SettingsRow {
        objectName: "chatInfoFilesRow"
        visible: root.mediaRows
        height: visible ? 52 : 0
        label: L10n.Strings.tg("topicPostContentFile")
        showChevron: true
        onTapped: root.openSharedMedia(1, "topicPostContentFile")
    }
    InsetDivider { visible: root.mediaRows }
    SettingsRow {
        objectName: "chatInfoVideosRow"
        visible: root.mediaRows
        height: visible ? 52 : 0
        label: L10n.Strings.tg("sharedMediaVideos")
        showChevron: true
        onTapped: root.openSharedMedia(4, "sharedMediaVideos")
    }
    InsetDivider { visible: root.manageRow }
    SettingsRow {
        objectName: "chatInfoManageRow"
        visible: root.manageRow
        height: visible ? 52 : 0
        label: "chatInfoManageGroup"
        showChevron: true
        onTapped: root.openManagement()
    }
}
