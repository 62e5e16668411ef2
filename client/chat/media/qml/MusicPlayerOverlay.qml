import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Media

// The floating music player over the whole window: the full player along the bottom or the
// small one at the bottom right, dragged up and down, swiped left to close and right to
// shrink; the small one dragged left opens the full one again.
Item {
    id: root
    objectName: "musicPlayerOverlay"
    readonly property MusicPlayerController controller: MusicPlayerController
    readonly property alias dragState: drag
    readonly property alias queueSheet: sheet
    readonly property bool collapsed: controller.collapsed
    // The track's message, to open its conversation at it.
    signal openMessage(var chatId, string title, var messageId)

    visible: controller.visible || drag.closing
    // Only the player takes pointer events; the rest of the window stays usable.
    enabled: visible

    MusicOverlayState {
        id: drag
        windowWidth: root.width
        windowHeight: root.height
    }
    Connections {
        target: root.controller
        function onToastRequested(key) { root.controller.showToastOver(root, key) }
    }

    // The red close hint the full player uncovers as it slides left.
    Rectangle {
        objectName: "musicCloseHint"
        visible: drag.closeHint > 0
        opacity: drag.closeHint
        width: root.width
        height: 70
        y: root.height - drag.bottomOffset - height
        color: "#FF3B30"
        MusicGlyph {
            anchors.right: parent.right
            anchors.rightMargin: 22
            anchors.verticalCenter: parent.verticalCenter
            glyph: "close"
            size: 24
            color: "white"
            opacity: 0.95
        }
    }

    Item {
        id: player
        objectName: root.collapsed ? "musicSmallPlayer" : "musicFullPlayer"
        width: root.collapsed ? 52 : root.width
        height: root.collapsed ? 52 : 70
        x: (root.collapsed ? root.width - width : 0) + drag.dragOffset
        y: root.height - drag.bottomOffset - height - (root.collapsed ? 8 : 0)
        Behavior on x {
            enabled: !drag.dragging
            NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
        }
        Behavior on y {
            enabled: !drag.dragging
            NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
        }

        Loader {
            anchors.fill: parent
            sourceComponent: root.collapsed ? smallPlayer : fullPlayer
        }

        DragHandler {
            id: pan
            target: null
            property point last: Qt.point(0, 0)
            onActiveChanged: {
                if (active) {
                    last = Qt.point(0, 0)
                } else {
                    drag.panEnd(centroid.velocity.x)
                }
            }
            onTranslationChanged: {
                if (!active)
                    return
                drag.panUpdate(translation.x - last.x, translation.y - last.y)
                last = Qt.point(translation.x, translation.y)
            }
        }
    }

    Component {
        id: fullPlayer
        Rectangle {
            color: drag.closing ? "#FF3B30"
                                : Qt.rgba(AppColors.surface.r, AppColors.surface.g, AppColors.surface.b, 0.95)
            Rectangle {
                anchors.bottom: parent.top
                width: parent.width
                height: 8
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.06) }
                }
            }
            Rectangle {
                width: parent.width
                height: 0.5
                color: AppColors.separator
            }
            MusicCover {
                id: cover
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                size: 46
                coverFileId: root.controller.coverFileId
            }
            Column {
                id: info
                objectName: "musicPlayerInfo"
                anchors.left: cover.right
                anchors.leftMargin: 12
                anchors.right: buttons.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    objectName: "musicPlayerTitle"
                    width: parent.width
                    text: root.controller.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: AppColors.textPrimary
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                Rectangle {
                    width: parent.width
                    height: 3
                    radius: 1.5
                    color: AppColors.separator
                    Rectangle {
                        objectName: "musicPlayerProgress"
                        width: parent.width * root.controller.progress
                        height: parent.height
                        radius: 1.5
                        color: "#22C7A9"
                    }
                }
                Text {
                    objectName: "musicPlayerDetail"
                    width: parent.width
                    visible: text.length > 0
                    text: root.controller.detailLine
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: AppColors.textSecondary
                    font.pixelSize: 12
                }
                TapHandler {
                    onTapped: root.openOriginal()
                }
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                MusicMiniButton {
                    objectName: "musicModeButton"
                    tip: root.controller.modeLabel
                    glyph: root.controller.modeIcon
                    glyphColor: root.controller.mode === MusicPlayerController.Sequence ? AppColors.textPrimary : "#22C7A9"
                    onClicked: root.controller.cycleMode()
                }
                MusicMiniButton {
                    objectName: "musicPlayButton"
                    tip: L10n.Strings.tr(root.controller.playing ? "musicPlayerPause" : "musicPlayerPlay")
                    glyph: root.controller.playing ? "pause" : "play"
                    busy: root.controller.loading
                    onClicked: root.controller.toggleCurrent()
                }
                MusicMiniButton {
                    objectName: "musicNextButton"
                    tip: L10n.Strings.tr("musicPlayerNextTrack")
                    glyph: "next"
                    onClicked: root.controller.next()
                }
                MusicMiniButton {
                    objectName: "musicQueueButton"
                    tip: L10n.Strings.tr("musicPlayerShowPlaylist")
                    glyph: "list"
                    onClicked: sheet.open()
                }
            }
        }
    }

    Component {
        id: smallPlayer
        Item {
            MusicCover {
                anchors.fill: parent
                size: 52
                // Rounded as the dimmed square over it.
                corner: 22
                placeholderGlyph: false
                coverFileId: root.controller.coverFileId
            }
            Rectangle {
                anchors.fill: parent
                radius: 22
                color: Qt.rgba(0, 0, 0, 0.22)
                MusicGlyph {
                    anchors.centerIn: parent
                    glyph: root.controller.playing ? "pause" : "play"
                    size: 20
                    color: "white"
                }
            }
            TapHandler {
                objectName: "musicSmallToggle"
                onTapped: root.controller.toggleCurrent()
            }
        }
    }

    function openOriginal() {
        const chatId = controller.currentChatId
        const messageId = controller.currentMessageId
        if (!chatId || !messageId)
            return
        openMessage(chatId, controller.sourceTitle, messageId)
    }

    MusicQueueSheet {
        id: sheet
        controller: root.controller
        parent: Overlay.overlay
        onAddRequested: {
            sheet.close()
            search.open()
        }
    }

    // Audio search in pick mode, over the window: the pick goes into the playlist.
    Popup {
        id: search
        objectName: "musicSearchPopup"
        parent: Overlay.overlay
        focus: true
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        modal: true
        padding: 0
        background: Rectangle {
            color: AppColors.background
            PopupPressGuard {}
        }
        contentItem: Loader {
            active: search.opened || search.visible
            sourceComponent: AudioSearchView {
                pickOnly: true
                addsToPlaylist: true
                onClosed: search.close()
            }
        }
    }
}
