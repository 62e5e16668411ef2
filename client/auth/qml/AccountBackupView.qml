import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Auth
import Vesk.L10n as L10n

// The account backup page: the backup switch and action rows, the notice and the saved
// sessions. It reports its outcome through finished(result) and pops itself off a
// StackView it is on; Escape goes back.
FocusScope {
    id: root
    required property AccountBackupViewModel model
    signal finished(var result)

    objectName: "accountBackupView"
    focus: true

    Component.onCompleted: {
        root.model.page = root
        root.model.load()
    }
    Keys.onEscapePressed: root.model.back()
    StackView.onActivated: KeyboardFocus.take(root.model.showManagement ? backupSwitchRow : loadSessionTile)

    Connections {
        target: root.model
        function onCloseRequested(result) {
            root.finished(result)
            if (root.StackView.view)
                root.StackView.view.pop()
        }
    }

    // A frosted action row: glyph, label, and a chevron or the busy indicator.
    component TileButton: FrostedCard {
        id: tile
        property string label: ""
        property string icon: ""
        property bool active: true
        property bool dimWhenInactive: true
        signal tapped()
        activeFocusOnTab: tile.active
        Keys.onReturnPressed: if (tile.active) tile.tapped()
        Keys.onEnterPressed: if (tile.active) tile.tapped()
        Keys.onSpacePressed: if (tile.active) tile.tapped()
        FocusRing {
            radius: 25
        }

        width: parent ? parent.width : 320
        height: 52
        Hoverable {
            anchors.fill: parent
            radius: 22
            enabled: tile.active
            onTapped: tile.tapped()
        }
        Row {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            opacity: tile.active || !tile.dimWhenInactive ? 1 : 0.45
            AuthGlyph {
                anchors.verticalCenter: parent.verticalCenter
                icon: tile.icon
                color: AppTheme.brand
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: tile.width - 110
                text: L10n.Strings.tr(tile.label)
                font: AppTextStyle.live.bodyFont()
                color: AppColors.textPrimary
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
        AuthGlyph {
            visible: !root.model.busy
            anchors.verticalCenter: parent.verticalCenter
            x: tile.width - 14 - width
            icon: "chevron"
            size: 16
            opacity: tile.active || !tile.dimWhenInactive ? 1 : 0.45
            color: AppColors.textTertiary
        }
        BusyIndicator {
            visible: root.model.busy
            running: visible && WindowScene.seen
            width: 22
            height: 22
            anchors.verticalCenter: parent.verticalCenter
            x: tile.width - 14 - width
        }
    }

    // A square tap area with a glyph.
    component IconButton: Item {
        id: iconButton
        property string icon: ""
        property color color: AppTheme.brand
        signal tapped()
        width: 40
        height: 40
        activeFocusOnTab: true
        Keys.onReturnPressed: iconButton.tapped()
        Keys.onEnterPressed: iconButton.tapped()
        Keys.onSpacePressed: iconButton.tapped()
        FocusRing {
            radius: 12
        }
        Hoverable {
            anchors.fill: parent
            radius: 12
            onTapped: iconButton.tapped()
        }
        AuthGlyph {
            anchors.centerIn: parent
            icon: iconButton.icon
            color: iconButton.color
        }
    }

    ChatWallpaperLayer {
        id: wallpaper
        anchors.fill: parent
    }

    Flickable {
        id: list
        objectName: "backupList"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {}

        Column {
            id: column
            x: (list.width - width) / 2
            y: 16
            width: UiComponents.pageColumnWidth(list.width)
            spacing: 12

            SettingsCard {
                visible: root.model.showManagement
                width: parent.width
                SettingsSwitchRow {
                    id: backupSwitchRow
                    objectName: "backupSwitch"
                    label: "accountBackupEnabled"
                    value: root.model.enabled
                    leading: AuthGlyph { icon: "shield"; color: AppTheme.brand }
                    onToggled: function(newValue) { root.model.setBackupEnabled(newValue) }
                }
            }
            TileButton {
                objectName: "backupNowRow"
                visible: root.model.showManagement
                label: "accountBackupCreate"
                icon: "shield"
                active: !root.model.busy && root.model.enabled
                dimWhenInactive: false
                onTapped: root.model.backupActive()
            }
            TileButton {
                objectName: "copySessionRow"
                visible: root.model.showManagement
                label: "accountBackupCopyPyrogramSession"
                icon: "copy"
                active: !root.model.busy
                onTapped: root.model.copySession()
            }
            TileButton {
                id: loadSessionTile
                objectName: "loadSessionRow"
                label: "accountBackupLoadPyrogramSession"
                icon: "import"
                active: !root.model.busy
                onTapped: root.model.loadSession()
            }
            Text {
                width: parent.width
                leftPadding: 4
                rightPadding: 4
                text: L10n.Strings.tr("accountBackupNotice")
                font: AppTextStyle.live.footnoteFont()
                color: AppColors.textTertiary
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Text {
                leftPadding: 4
                topPadding: 8
                text: L10n.Strings.tr("accountBackupSessions")
                font: AppTextStyle.live.footnoteFont(600)
                color: AppColors.textTertiary
                textFormat: Text.PlainText
            }
            BusyIndicator {
                objectName: "loadingIndicator"
                visible: root.model.loading
                running: visible && WindowScene.seen
                width: 28
                height: 28
                anchors.horizontalCenter: parent.horizontalCenter
            }
            FrostedCard {
                objectName: "emptyCard"
                visible: !root.model.loading && backupRepeater.count === 0
                width: parent.width
                height: 72
                Text {
                    anchors.centerIn: parent
                    width: parent.width - 32
                    horizontalAlignment: Text.AlignHCenter
                    text: L10n.Strings.tr(root.model.keyringMissing ? "accountBackupNoKeyring" : "accountBackupEmpty")
                    font: AppTextStyle.live.bodyFont()
                    color: AppColors.textSecondary
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }
            SettingsCard {
                objectName: "backupRows"
                visible: !root.model.loading && backupRepeater.count > 0
                width: parent.width
                Repeater {
                    id: backupRepeater
                    model: root.model.backups
                    delegate: Column {
                        id: rowItem
                        required property string backupId
                        required property string displayName
                        required property string userIdText
                        required property string subtitle
                        required property int index
                        width: parent ? parent.width : 0
                        Item {
                            objectName: "backupRow"
                            property string backupId: rowItem.backupId
                            width: parent.width
                            height: rowItem.userIdText.length > 0 ? 76 : 60
                            AuthGlyph {
                                x: 14
                                anchors.verticalCenter: parent.verticalCenter
                                icon: "person"
                                color: AppTheme.brand
                            }
                            Column {
                                x: 48
                                width: parent.width - x - 104
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                Text {
                                    objectName: "backupName"
                                    width: parent.width
                                    text: rowItem.displayName
                                    font: AppTextStyle.live.bodyFont(600)
                                    color: AppColors.textPrimary
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    textFormat: Text.PlainText
                                }
                                Text {
                                    objectName: "backupUserId"
                                    visible: rowItem.userIdText.length > 0
                                    width: parent.width
                                    text: rowItem.userIdText
                                    font: AppTextStyle.live.footnoteFont()
                                    color: AppColors.textTertiary
                                    elide: Text.ElideRight
                                    textFormat: Text.PlainText
                                }
                                Text {
                                    objectName: "backupSubtitle"
                                    width: parent.width
                                    text: rowItem.subtitle
                                    font: AppTextStyle.live.footnoteFont()
                                    color: AppColors.textSecondary
                                    elide: Text.ElideRight
                                    textFormat: Text.PlainText
                                }
                            }
                            Row {
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                IconButton {
                                    objectName: "restoreButton"
                                    icon: "restore"
                                    onTapped: root.model.restore(rowItem.backupId)
                                }
                                IconButton {
                                    objectName: "deleteButton"
                                    icon: "delete"
                                    color: "#FF3B30"
                                    onTapped: root.model.deleteBackup(rowItem.backupId)
                                }
                            }
                        }
                        InsetDivider {
                            visible: rowItem.index < backupRepeater.count - 1
                            indent: 48
                        }
                    }
                }
            }
        }
    }

    NavHeader {
        id: header
        title: "accountBackupTitle"
        onBack: function() { root.model.back() }
    }
}
