import QtQuick
import Vesk.Theme
import Vesk.Chat.Media
import Vesk.Chat.Bubbles

// Cards: files, voice notes, music, checklists, locations and calls, with the meta
// floating over them.
BubbleFloatingMeta {
    id: root
    property real maxBubbleWidth: 300
    property real layoutWidth: 400
    signal cancelUpload()

    // The bubble's BubbleAudioPart for a voice note or music.
    readonly property var part: bubble.content

    content: {
        switch (root.bubble.contentKind) {
        case BubbleContent.Document:
            return fileCard
        case BubbleContent.Voice:
            return voiceCard
        case BubbleContent.Music:
            return musicCard
        case BubbleContent.Checklist:
            return checklistCard
        case BubbleContent.Location:
            return locationCard
        case BubbleContent.Call:
            return callCard
        }
        return null
    }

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
                fileId: root.part.fileId
                lengthSeconds: root.part.duration
                waveform: root.part.waveform
                ownSide: root.ownSide
            }
        }
    }
    Component {
        id: musicCard
        Item {
            id: musicBox
            objectName: "musicBubble"
            // Music plays through the app's one music player.
            readonly property VoicePlayer player: MusicPlayerController.player
            readonly property real bottomSpace: root.bubble.floatMeta && !root.bubble.floatChips ? 20 : 0
            width: music.width
            height: music.height + bottomSpace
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
                title: root.part.title
                performer: root.part.performer
                fileId: root.part.fileId
                lengthSeconds: root.part.duration
                coverFileId: root.part.coverFileId
                playsThroughRequest: true
                onPlayRequested: root.part.playMusic()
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
}
