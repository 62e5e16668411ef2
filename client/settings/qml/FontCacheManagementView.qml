import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The downloaded web fonts: a summary, a refresh, the removal of the unused ones, and one
// row a family with its size, date and use.
SettingsPage {
    id: root
    objectName: "fontCacheManagementView"
    title: "appearanceFontCache"
    property WebFontCacheViewModel model: WebFontCacheViewModel {}
    loading: root.model.loading
    readonly property int op: root.model.operation
    Component.onCompleted: root.model.start()

    SettingsCard {
        width: parent ? parent.width : 320
        Repeater {
            model: [
                {label: "appearanceCacheFiles", value: root.model.fileCountText},
                {label: "appearanceTotalSize", value: root.model.totalSizeText},
                {label: "appearanceInUseSize", value: root.model.inUseText},
                {label: "appearanceCleanableSize", value: root.model.cleanableText}
            ]
            delegate: Column {
                required property var modelData
                required property int index
                width: parent ? parent.width : 320
                InsetDivider {
                    visible: parent.index > 0
                    indent: 16
                }
                SettingsRow {
                    objectName: "cacheSummary_" + parent.index
                    inset: 16
                    tappable: false
                    label: parent.modelData.label
                    detail: parent.modelData.value
                }
            }
        }
    }

    SettingsCard {
        width: parent ? parent.width : 320
        AppearanceNavigationRow {
            id: refreshRow
            objectName: "refreshCacheRow"
            readonly property bool busy: root.op === WebFontCacheViewModel.Refreshing
            enabled: root.op === WebFontCacheViewModel.None
            opacity: enabled || busy || value.length > 0 ? 1 : 0.35
            icon: "rotate"
            title: "appearanceRefreshCacheList"
            value: root.op === WebFontCacheViewModel.Refreshed ? "appearanceCacheRefreshed" : ""
            showChevron: root.op === WebFontCacheViewModel.None
            onTapped: if (enabled) root.model.refresh()
            BusyIndicator {
                visible: refreshRow.busy
                running: visible
                anchors.fill: parent
            }
        }
        InsetDivider {
            indent: 52
        }
        AppearanceNavigationRow {
            id: cleanRow
            objectName: "cleanCacheRow"
            readonly property bool busy: root.op === WebFontCacheViewModel.Cleaning
            enabled: root.op === WebFontCacheViewModel.None && root.model.unusedCount > 0
            opacity: enabled || busy || value.length > 0 ? 1 : 0.35
            icon: "close"
            accent: AppTheme.tagRed
            titleColor: AppTheme.tagRed
            title: "appearanceCleanUnusedFonts"
            value: root.op === WebFontCacheViewModel.Cleaned ? "appearanceCacheCleaned"
                 : root.model.unusedCount === 0 ? "appearanceNoCleanableFonts" : ""
            showChevron: false
            onTapped: if (enabled) root.model.cleanUnused()
            BusyIndicator {
                visible: cleanRow.busy
                running: visible
                anchors.fill: parent
            }
        }
    }

    SettingsCard {
        visible: root.model.entries.length > 0
        width: parent ? parent.width : 320
        Repeater {
            model: root.model.entries
            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                width: parent ? parent.width : 320
                InsetDivider {
                    visible: entry.index > 0
                    indent: 16
                }
                Item {
                    objectName: "cacheEntry_" + entry.index
                    width: parent.width
                    height: Math.max(58, texts.implicitHeight + 14)
                    Column {
                        id: texts
                        x: 16
                        width: use.x - x - 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            width: parent.width
                            text: entry.modelData.name
                            font: AppTextStyle.live.bodyFont(500)
                            color: AppColors.textPrimary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                        Text {
                            width: parent.width
                            text: entry.modelData.detail
                            font: AppTextStyle.live.footnoteFont()
                            color: AppColors.textSecondary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                    }
                    Text {
                        id: use
                        x: remove.x - width - 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.Strings.tr(entry.modelData.active ? "appearanceFontInUse" : "appearanceFontUnused")
                        font: AppTextStyle.live.footnoteFont()
                        color: entry.modelData.active ? AppTheme.brand : AppColors.textTertiary
                        textFormat: Text.PlainText
                    }
                    Item {
                        id: remove
                        objectName: "cacheDelete"
                        width: 36
                        height: 36
                        x: parent.width - 10 - width
                        anchors.verticalCenter: parent.verticalCenter
                        opacity: entry.modelData.active ? 0.2 : 1
                        AppIcon {
                            anchors.centerIn: parent
                            icon: "close"
                            size: 18
                            color: AppTheme.tagRed
                        }
                        DesktopClickable {
                            anchors.fill: parent
                            radius: 18
                            onTapped: root.model.deleteEntry(entry.index)
                        }
                    }
                }
            }
        }
    }
    FrostedCard {
        visible: root.model.entries.length === 0
        width: parent ? parent.width : 320
        height: 64
        Text {
            objectName: "noFontCache"
            anchors.centerIn: parent
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            text: L10n.Strings.tr("appearanceNoDownloadedFontCache")
            font: AppTextStyle.live.bodyFont()
            color: AppColors.textSecondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
    Text {
        x: 16
        width: (parent ? parent.width : 320) - 32
        text: L10n.Strings.tr("appearanceFontCacheDescription")
        font: AppTextStyle.live.footnoteFont()
        color: AppColors.textSecondary
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
}
