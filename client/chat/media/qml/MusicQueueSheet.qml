import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Media

// The music queue sheet: the playlist with its mode, adding through audio search, clearing,
// reordering by the rows' handles, removing, and playing a row.
Popup {
    id: root
    objectName: "musicQueueSheet"
    required property MusicPlayerController controller
    signal addRequested()

    modal: true
    // Takes the keyboard while open, so that Escape closes the sheet and not the page behind.
    focus: true
    padding: 0
    width: parent ? parent.width : 0
    height: parent ? Math.round(parent.height * 0.58) : 0
    y: parent ? parent.height - height : 0
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.32) }
    background: Rectangle {
        PopupPressGuard {}
        color: Qt.rgba(AppColors.surface.r, AppColors.surface.g, AppColors.surface.b, 1)
        radius: 14
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 14
            color: parent.color
        }
    }

    contentItem: Column {
        Text {
            objectName: "musicQueueTitle"
            x: 16
            height: 46
            verticalAlignment: Text.AlignVCenter
            text: L10n.Strings.tr("musicPlayerQueueTitleWithCount", {value1: root.controller.playlistCount})
            textFormat: Text.PlainText
            color: AppColors.textPrimary
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        Item {
            width: parent.width
            height: 40
            AbstractButton {
                objectName: "musicQueueMode"
                x: 12
                height: parent.height
                width: modeRow.implicitWidth + 8
                onClicked: root.controller.cycleMode()
                contentItem: Row {
                    id: modeRow
                    spacing: 6
                    MusicGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: root.controller.modeIcon
                        size: 17
                        color: root.controller.mode === MusicPlayerController.Sequence ? AppColors.textPrimary : "#22C7A9"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.controller.modeLabel
                        textFormat: Text.PlainText
                        color: AppColors.textPrimary
                        font.pixelSize: 14
                    }
                }
                background: null
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                // Shown and inert: downloading the whole playlist has no defined action.
                MusicMiniButton {
                    objectName: "musicQueueDownload"
                    width: 34; height: 30
                    tip: L10n.Strings.tr("musicPlayerDownload")
                    glyph: "download"; glyphSize: 17; glyphColor: AppColors.textSecondary
                }
                MusicMiniButton {
                    objectName: "musicQueueAdd"
                    width: 34; height: 30
                    tip: L10n.Strings.tr("musicPlayerAdd")
                    glyph: "add"; glyphSize: 17; glyphColor: AppColors.textSecondary
                    onClicked: root.addRequested()
                }
                MusicMiniButton {
                    objectName: "musicQueueClear"
                    width: 34; height: 30
                    enabled: root.controller.playlistCount > 0
                    dimmed: !enabled
                    tip: L10n.Strings.tr("musicPlayerClear")
                    glyph: "clear"; glyphSize: 17; glyphColor: AppColors.textSecondary
                    onClicked: root.controller.clearPlaylist()
                }
            }
        }
        Item {
            width: parent.width
            height: root.height - 46 - 40 - 14 - 48
            Text {
                anchors.centerIn: parent
                visible: root.controller.playlistCount === 0
                text: L10n.Strings.tr("musicPlayerEmptyPlaylist")
                textFormat: Text.PlainText
                color: AppColors.textSecondary
                font.pixelSize: 14
            }
            ListView {
                id: list
                objectName: "musicQueueList"
                anchors.fill: parent
                clip: true
                model: root.controller.playlistModel
                bottomMargin: 4
                delegate: Item {
                    id: row
                    required property int index
                    required property real fileId
                    required property string title
                    required property string subtitle
                    required property bool current
                    required property bool playing
                    objectName: "music-queue-" + fileId
                    width: ListView.view.width
                    height: 56
                    z: handleDrag.active ? 2 : 0
                    Rectangle {
                        y: handleDrag.active ? handleDrag.translation.y : 0
                        width: parent.width
                        height: parent.height
                        color: handleDrag.active ? AppColors.hover : "transparent"
                        TapHandler {
                            onTapped: {
                                root.close()
                                root.controller.playPlaylistEntry(row.index)
                            }
                        }
                        Column {
                            anchors.left: parent.left
                            anchors.leftMargin: 16
                            anchors.right: marker.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                width: parent.width
                                text: row.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: row.current ? "#22C7A9" : AppColors.textPrimary
                                font.pixelSize: 15
                                font.weight: row.current ? Font.DemiBold : Font.Medium
                            }
                            Text {
                                width: parent.width
                                text: row.subtitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: AppColors.textSecondary
                                font.pixelSize: 12
                            }
                        }
                        MusicGlyph {
                            id: marker
                            anchors.right: handle.left
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            visible: row.current
                            glyph: row.playing ? "pause" : "play"
                            size: 16
                            color: "#22C7A9"
                        }
                        Item {
                            id: handle
                            objectName: "musicQueueHandle"
                            anchors.right: remove.left
                            anchors.verticalCenter: parent.verticalCenter
                            width: 30
                            height: 30
                            MusicGlyph {
                                anchors.centerIn: parent
                                glyph: "handle"
                                size: 18
                                color: AppColors.textSecondary
                            }
                            DragHandler {
                                id: handleDrag
                                target: null
                                xAxis.enabled: false
                                onActiveChanged: {
                                    if (active)
                                        return
                                    const to = row.index + Math.round(translation.y / row.height)
                                    if (to !== row.index)
                                        root.controller.reorderPlaylist(row.index, to)
                                }
                            }
                        }
                        MusicMiniButton {
                            id: remove
                            objectName: "musicQueueRemove"
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            width: 30; height: 30
                            tip: L10n.Strings.tr("musicPlayerRemoveFromPlaylist")
                            glyph: "remove"; glyphSize: 16; glyphColor: AppColors.textSecondary
                            onClicked: root.controller.removePlaylistEntry(row.index)
                        }
                    }
                }
            }
        }
        // Three dots, the first active.
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            height: 14
            Repeater {
                model: 3
                delegate: Item {
                    required property int index
                    width: 11; height: 11
                    Rectangle {
                        anchors.centerIn: parent
                        width: index === 0 ? 5 : 4
                        height: width
                        radius: width / 2
                        color: index === 0 ? "#22C7A9" : Qt.rgba(AppColors.textSecondary.r, AppColors.textSecondary.g,
                                                                 AppColors.textSecondary.b, 0.35)
                    }
                }
            }
        }
        AbstractButton {
            objectName: "musicQueueClose"
            width: parent.width
            height: 48
            onClicked: root.close()
            background: Rectangle {
                color: "transparent"
                Rectangle { width: parent.width; height: 0.5; color: AppColors.separator }
            }
            contentItem: Text {
                text: L10n.Strings.tr("musicPlayerClose")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: AppColors.textPrimary
                font.pixelSize: 15
            }
        }
    }
}
