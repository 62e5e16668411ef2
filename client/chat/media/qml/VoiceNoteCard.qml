import QtQuick
import Vesk.Theme
import Vesk.Chat.Media

// A voice note in a bubble: play button, waveform track with a knob, and the time.
Item {
    id: root
    required property VoicePlayer player
    required property real fileId
    required property int lengthSeconds
    property var waveform: ""
    property bool ownSide: false

    readonly property color strong: ownSide ? "white" : AppTheme.brand
    readonly property color faded: ownSide ? Qt.rgba(1, 1, 1, 0.35)
                                           : Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b, 0.25)

    objectName: "voiceNoteCard"
    implicitWidth: 210
    implicitHeight: 36

    PlaybackCardState {
        id: card
        player: root.player
        fileId: root.fileId
        lengthSeconds: root.lengthSeconds
        waveform: root.waveform
        barCount: Math.max(8, Math.floor(track.width / 4))
    }

    Rectangle {
        id: button
        objectName: "voicePlayButton"
        width: 32
        height: 32
        radius: 16
        anchors.verticalCenter: parent.verticalCenter
        color: root.ownSide ? Qt.rgba(1, 1, 1, 0.25) : Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b, 0.12)

        ProgressRing {
            anchors.centerIn: parent
            width: 14
            height: 14
            stroke: 2
            visible: card.loading
            color: root.strong
            trackColor: "transparent"
        }
        MediaGlyph {
            anchors.centerIn: parent
            visible: !card.loading
            glyph: card.playing ? "pause" : "play"
            size: 14
            color: root.strong
        }
        TapHandler { onTapped: card.toggle() }
    }

    Item {
        id: track
        objectName: "voiceTrack"
        anchors.left: button.right
        anchors.leftMargin: 10
        anchors.right: time.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: 22

        // Without a waveform: a flat bar, filled up to the played part.
        Rectangle {
            visible: card.bars.length === 0
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 3
            radius: 2
            color: root.faded
        }
        Rectangle {
            visible: card.bars.length === 0
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width * card.fraction
            height: 3
            radius: 2
            color: root.strong
        }
        Row {
            visible: card.bars.length > 0
            anchors.verticalCenter: parent.verticalCenter
            spacing: card.bars.length > 1 ? (track.width - card.bars.length * 2) / (card.bars.length - 1) : 0
            Repeater {
                model: card.bars
                Rectangle {
                    required property int index
                    required property int modelData
                    width: 2
                    height: Math.max(3, 22 * modelData / 31)
                    radius: 1
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    color: (index + 0.5) / card.bars.length <= card.fraction ? root.strong : root.faded
                }
            }
        }
        Rectangle {
            objectName: "voiceKnob"
            width: 11
            height: 11
            radius: 5.5
            visible: card.bars.length === 0
            color: root.strong
            anchors.verticalCenter: parent.verticalCenter
            x: (track.width - width) * card.fraction
        }
        MouseArea {
            anchors.fill: parent
            preventStealing: true
            onPressed: mouse => card.seek(mouse.x / width)
            onPositionChanged: mouse => { if (pressed) card.seek(mouse.x / width) }
        }
    }

    Text {
        id: time
        objectName: "voiceTime"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: card.voiceTimeText
        font.pixelSize: 12
        color: root.ownSide ? Qt.rgba(1, 1, 1, 0.9) : AppColors.textSecondary
    }
}
