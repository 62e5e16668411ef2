import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Media

// A music file in a bubble: title and performer, the cover with its play button, and the
// progress row while it is the player's file (else the provider bar).
Rectangle {
    id: root
    required property VoicePlayer player
    required property string title
    property string performer: ""
    // 0 when the record has no audio file.
    property real fileId: 0
    property int lengthSeconds: 0
    property real coverFileId: 0
    property real windowWidth: 800
    readonly property bool hasAudio: fileId !== 0
    property bool coverPressed: false
    // Taps on the cover ask the owner to play (the app's music player) instead of toggling
    // the card's player.
    property bool playsThroughRequest: false
    signal playRequested()

    objectName: "musicCard"
    implicitWidth: Math.min(0.7 * windowWidth, 300)
    implicitHeight: column.implicitHeight
    width: implicitWidth
    radius: 17
    color: AppColors.glass
    border.width: 0.5
    border.color: AppColors.separator
    clip: true

    PlaybackCardState {
        id: card
        player: root.player
        fileId: root.fileId
        lengthSeconds: root.lengthSeconds
    }

    Column {
        id: column
        width: parent.width

        Item {
            width: parent.width
            height: Math.max(58, info.implicitHeight) + 24

            Column {
                id: info
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.right: cover.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Text {
                    objectName: "musicTitle"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: root.title
                    color: AppColors.textPrimary
                    font.pixelSize: 18
                    font.weight: Font.Medium
                    lineHeight: 1.25
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "musicPerformer"
                    width: parent.width
                    visible: text.length > 0
                    textFormat: Text.PlainText
                    text: card.trimmedText(root.performer)
                    color: AppColors.textSecondary
                    font.pixelSize: 16
                    lineHeight: 1.25
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
            }

            Item {
                id: cover
                objectName: "musicCover"
                width: 58
                height: 58
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter

                Rectangle {
                    anchors.fill: parent
                    radius: 15
                    visible: root.coverFileId === 0
                    color: Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b, 0.12)
                    MediaGlyph {
                        anchors.centerIn: parent
                        glyph: "music"
                        size: 28
                        color: AppColors.textSecondary
                    }
                }
                TDImage {
                    anchors.fill: parent
                    visible: root.coverFileId !== 0
                    fileId: root.coverFileId
                    borderRadius: 15
                    cover: true
                    showProgress: false
                    cacheWidth: 58
                    cacheHeight: 58
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 15
                    color: Qt.rgba(0, 0, 0, root.coverPressed ? 0.34 : 0.18)
                    Behavior on color { ColorAnimation { duration: 90 } }
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                    radius: 16
                    color: Qt.rgba(0, 0, 0, 0.42)
                    ProgressRing {
                        anchors.centerIn: parent
                        width: 15
                        height: 15
                        stroke: 2
                        visible: card.loading
                        trackColor: "transparent"
                    }
                    MediaGlyph {
                        anchors.centerIn: parent
                        visible: !card.loading
                        glyph: card.playing ? "pause" : "play"
                        size: 17
                    }
                }
                TapHandler {
                    enabled: root.hasAudio
                    onPressedChanged: root.coverPressed = pressed
                    onTapped: root.playsThroughRequest ? root.playRequested() : card.toggle()
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 0.5
            color: AppColors.separator
        }

        Item {
            objectName: card.current ? "musicProgressRow" : "musicProviderBar"
            width: parent.width
            height: 40

            Row {
                visible: !card.current
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 7
                Rectangle {
                    width: 18
                    height: 18
                    radius: 4
                    color: "#FF3B30"
                    MediaGlyph {
                        anchors.centerIn: parent
                        glyph: "music"
                        size: 12
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: L10n.Strings.tr("messageBubbleMusicProvider")
                    color: AppColors.textSecondary
                    font.pixelSize: 14
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            Slider {
                id: slider
                objectName: "musicSlider"
                visible: card.current
                enabled: root.hasAudio
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.right: timeLabel.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                from: 0
                to: 1
                value: card.fraction
                onMoved: card.seek(value)
                background: Item {
                    x: slider.leftPadding
                    y: slider.topPadding + slider.availableHeight / 2 - 1.5
                    width: slider.availableWidth
                    height: 3
                    Rectangle { anchors.fill: parent; radius: 1.5; color: AppColors.separator }
                    Rectangle { width: slider.visualPosition * parent.width; height: 3; radius: 1.5; color: AppTheme.brand }
                }
                handle: Rectangle {
                    x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                    width: 10
                    height: 10
                    radius: 5
                    color: AppTheme.brand
                    Rectangle {
                        anchors.centerIn: parent
                        width: 26
                        height: 26
                        radius: 13
                        visible: slider.pressed
                        color: Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b, 0.12)
                    }
                }
            }
            Text {
                id: timeLabel
                objectName: "musicTime"
                visible: card.current
                width: 70
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                textFormat: Text.PlainText
                text: card.musicTimeText
                font.pixelSize: 11
                color: AppColors.textSecondary
            }
        }
    }
}
