import QtQuick
import Vesk.Theme
import Vesk.Chat.Media

// Cards: files, voice notes, music, checklists, locations and calls, with the meta
// floating over them.
BubbleFloatingMeta {
    id: root
    property real maxBubbleWidth: 300
    property real layoutWidth: 400
    signal cancelUpload()

    content: root.bubble.kind === "document" ? fileCard
        : root.bubble.kind === "voice" ? voiceCard
        : root.bubble.kind === "music" ? musicCard
        : root.bubble.kind === "checklist" ? checklistCard
        : root.bubble.kind === "location" ? locationCard
        : root.bubble.kind === "call" ? callCard : labelCard

    // The bubble's own player for its voice note or music; released with the bubble.
    Component {
        id: bubblePlayer
        VoicePlayer {}
    }
    Component {
        id: voiceCard
        Item {
            id: voiceBox
            objectName: "voiceBubble"
            readonly property VoicePlayer player: bubblePlayer.createObject(voiceBox)
            readonly property real bottomSpace: root.bubble.floatMeta && !root.bubble.floatChips ? 14 : 0
            width: Math.min(voice.implicitWidth + 24, root.maxBubbleWidth)
            height: voice.implicitHeight + 20 + bottomSpace
            Component.onDestruction: if (player) player.dispose()
            BubbleGlass {
                anchors.fill: parent
                ownSide: root.ownSide
            }
            VoiceNoteCard {
                id: voice
                x: 12
                y: 10
                width: parent.width - 24
                player: voiceBox.player
                fileId: root.bubble.voiceFileId
                lengthSeconds: root.bubble.voiceDuration
                waveform: root.bubble.voiceWaveform
                ownSide: root.ownSide
            }
        }
    }
    Component {
        id: musicCard
        Item {
            id: musicBox
            objectName: "musicBubble"
            readonly property VoicePlayer player: bubblePlayer.createObject(musicBox)
            readonly property real bottomSpace: root.bubble.floatMeta && !root.bubble.floatChips ? 20 : 0
            width: music.width
            height: music.height + bottomSpace
            Component.onDestruction: if (player) player.dispose()
            // The card's own fill carried on under it, where the time goes.
            Rectangle {
                visible: musicBox.bottomSpace > 0
                anchors.fill: parent
                radius: music.radius
                color: music.color
                border.width: 0.5
                border.color: AppColors.separator
            }
            MusicCard {
                id: music
                player: musicBox.player
                title: root.bubble.musicTitle
                performer: root.bubble.musicPerformer
                fileId: root.bubble.musicFileId
                lengthSeconds: root.bubble.musicDuration
                coverFileId: root.bubble.musicCoverFileId
                border.width: musicBox.bottomSpace > 0 ? 0 : 0.5
                windowWidth: root.Window.width > 0 ? root.Window.width : root.layoutWidth
            }
        }
    }
    Component {
        id: fileCard
        BubbleFileCard {
            bubble: root.bubble
            ownSide: root.ownSide
            maxWidth: root.maxBubbleWidth
            metaWidth: root.bubble.floatMeta ? 64 : 0
            onCancelUpload: root.cancelUpload()
        }
    }
    Component {
        id: checklistCard
        BubbleChecklistCard {
            bubble: root.bubble
            ownSide: root.ownSide
            maxWidth: root.maxBubbleWidth
            bottomSpace: root.bubble.floatMeta && !root.bubble.floatChips ? 14 : 0
        }
    }
    Component {
        id: locationCard
        BubbleLocationCard {
            bubble: root.bubble
        }
    }
    Component {
        id: callCard
        BubbleCallCard {
            bubble: root.bubble
            ownSide: root.ownSide
            metaWidth: root.bubble.floatMeta && !root.bubble.floatChips ? 64 : 0
        }
    }
    // Any other card: its label.
    Component {
        id: labelCard
        Item {
            width: Math.min(cardText.implicitWidth, root.maxBubbleWidth - 24) + 24 + 72
            height: Math.max(cardText.implicitHeight, 16) + 20
            BubbleGlass {
                anchors.fill: parent
                ownSide: root.ownSide
            }
            Text {
                id: cardText
                objectName: "cardLabel"
                x: 12
                y: 10
                width: Math.min(implicitWidth, root.maxBubbleWidth - 24)
                textFormat: Text.PlainText
                text: root.bubble.cardLabel
                color: root.ownSide ? "white" : AppColors.textPrimary
                font.pixelSize: 14
                elide: Text.ElideRight
            }
        }
    }
}
