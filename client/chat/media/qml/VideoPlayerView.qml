import QtQuick
import QtQuick.Controls
import QtMultimedia
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Media

// The video of one message: its frame, the loading view, the control bars and the keys.
// The owner gives the message's files and a presentation ("fullscreen", "embedded" or
// "pictureInPicture"); closed() and modeChangeRequested() ask the owner to act.
FocusScope {
    id: root
    property real fileId: session ? session.fileId : 0
    property real thumbnailFileId: session ? session.thumbnailFileId : 0
    property int mediaWidth: session ? session.mediaWidth : 0
    property int mediaHeight: session ? session.mediaHeight : 0
    property real chatId: session ? session.chatId : 0
    property real messageId: session ? session.messageId : 0
    property bool startMuted: session ? session.startMuted : false
    property string presentation: "fullscreen"
    property int displayMode: VideoPlayer.Fullscreen
    // The owner offers other display modes.
    property bool hasModeChange: false
    // The floating player's small bar.
    property bool compactControls: false
    // Closing pops the page from it when the owner does not handle closed().
    property StackView navigator: null
    // The video to show; without one the view plays the message files above.
    property VideoSession session: null
    readonly property VideoPlayer player: lease.player ? lease.player : idle

    signal closed()
    signal modeChangeRequested(int mode)
    // The forward button: the owner lets the user pick a chat.
    signal forwardRequested()
    // The owner offers forwarding.
    property bool canForward: false

    readonly property bool pip: presentation === "pictureInPicture"
    readonly property bool compactChrome: root.player.usesCompactChrome(presentation, Window.width, Window.height)
    readonly property int buttonSize: compactChrome ? 36 : 50
    readonly property int buttonGap: compactChrome ? 8 : 12
    readonly property int leftInset: compactChrome ? (presentation === "embedded" ? 12 : 14) : 54
    readonly property int rightInset: compactChrome ? (presentation === "embedded" ? 12 : 16) : 38
    readonly property int bottomInset: compactChrome ? 10 : 24
    readonly property color grey: "#c8c8cc"

    objectName: "videoPlayerView"
    focus: true
    clip: true
    Component.onCompleted: if (!pip) forceActiveFocus()

    // The owner removes the player itself on closed(); else closing pops its page.
    property bool ownerCloses: false

    function close() {
        root.closed()
        if (!root.ownerCloses && root.navigator && root.navigator.depth > 1)
            root.navigator.pop()
    }

    // The session's one player; shared with the other screens of the same session, of
    // which the last one shown gets the frames and answers the player's requests.
    VideoSessionLease {
        id: lease
        session: root.session
        view: root
        sink: output.videoSink
        fileId: root.fileId
        thumbnailFileId: root.thumbnailFileId
        mediaWidth: root.mediaWidth
        mediaHeight: root.mediaHeight
        chatId: root.chatId
        messageId: root.messageId
        startMuted: root.startMuted
    }
    // Stands in until the lease has the player.
    VideoPlayer {
        id: idle
        autoStart: false
    }
    Connections {
        target: root.player
        enabled: root.player.view === root
        function onCloseRequested() { root.close() }
        function onModeChangeRequested(mode) { root.modeChangeRequested(mode) }
    }

    Keys.onPressed: event => {
        event.accepted = root.player.handleKey(event.key, event.isAutoRepeat,
                                          root.hasModeChange && root.displayMode !== VideoPlayer.Fullscreen)
    }

    Rectangle {
        anchors.fill: parent
        color: root.pip ? "transparent" : "black"
    }

    VideoSurface {
        id: output
        objectName: "videoFrame"
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
        visible: root.player.ready
    }

    // Shown until the engine has opened the video.
    Item {
        id: loading
        objectName: "videoLoadingView"
        anchors.fill: parent
        visible: !root.player.ready
        readonly property real aspect: root.player.aspectRatio
        Item {
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height * loading.aspect)
            height: width / loading.aspect
            Rectangle {
                anchors.fill: parent
                color: "#101012"
                border.color: Qt.rgba(1, 1, 1, 0.12)
                visible: root.thumbnailFileId === 0
            }
            TDImage {
                anchors.fill: parent
                fileId: root.thumbnailFileId
                cover: false
                visible: root.thumbnailFileId !== 0
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.25) }
                    GradientStop { position: 0.5; color: "transparent" }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.45) }
                }
            }
        }
        Spinner {
            anchors.centerIn: parent
            width: 40
            height: 40
            color: "white"
            visible: !root.player.loadFailed
        }
        Text {
            textFormat: Text.PlainText
            objectName: "videoLoadFailedText"
            anchors.centerIn: parent
            visible: root.player.loadFailed
            text: L10n.Strings.tr("videoPlayerLoadFailed")
            color: "white"
            font.pixelSize: 16
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        onPositionChanged: root.player.revealControls()
    }
    TapHandler {
        onSingleTapped: {
            root.forceActiveFocus()
            if (root.player.ready)
                root.player.toggleControls()
        }
        onDoubleTapped: if (root.player.ready) root.player.doubleTap(root.hasModeChange, root.displayMode)
    }

    readonly property bool chromeShown: root.player.ready && root.player.controlsVisible

    // Dimmed bands behind the controls.
    Rectangle {
        visible: root.chromeShown && !root.pip
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: root.compactChrome ? 56 : 104
        color: Qt.rgba(0, 0, 0, 0.66)
    }
    Rectangle {
        visible: root.chromeShown && !root.pip && !root.compactControls
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: regular.height + root.bottomInset + 14
        color: Qt.rgba(0, 0, 0, 0.66)
    }

    component InfoText: Text {
        textFormat: Text.PlainText
        width: parent.width
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideLeft
        color: root.grey
        font.pixelSize: 11
    }

    // Technical information, top right.
    Column {
        objectName: "videoTechnicalInfo"
        visible: root.chromeShown && !root.pip || (!root.player.ready && !root.pip)
        anchors { right: parent.right; top: parent.top; topMargin: root.compactChrome ? 10 : 36
                  rightMargin: root.presentation === "embedded" ? root.rightInset + 40 : root.rightInset }
        width: Math.min(root.compactChrome ? 220 : 300, root.width / 2)
        InfoText { text: root.player.technicalLine }
        InfoText {
            text: root.player.downloadLine !== "" ? root.player.downloadLine
                                                  : (root.player.ready ? "" : L10n.Strings.tr("videoPlayerWaitingForFile"))
        }
    }

    component GlyphButton: AbstractButton {
        id: glyphButton
        property string glyph: "play"
        property real glyphSize: 22
        property string tip: ""
        implicitWidth: root.buttonSize
        implicitHeight: root.buttonSize
        hoverEnabled: true
        focusPolicy: Qt.NoFocus
        ToolTip.visible: tip !== "" && hovered
        ToolTip.text: tip
        background: Rectangle {
            radius: width / 2
            color: glyphButton.hovered ? Qt.rgba(1, 1, 1, 0.14) : "transparent"
        }
        contentItem: Item {
            MediaGlyph {
                anchors.centerIn: parent
                glyph: glyphButton.glyph
                size: glyphButton.glyphSize
                color: "white"
            }
        }
    }

    component Scrubber: Slider {
        id: scrubber
        property bool compact: false
        objectName: "videoScrubber"
        readonly property real inset: compact ? 0 : 24
        focusPolicy: Qt.NoFocus
        enabled: root.player.durationMs > 0
        from: 0
        to: root.player.durationMs > 0 ? root.player.durationMs : 1
        value: root.player.durationMs > 0 ? Math.min(root.player.positionMs, root.player.durationMs) : 0
        implicitHeight: compact ? 28 : 34
        onMoved: root.player.seekTo(Math.round(value))
        onPressedChanged: pressed ? root.player.holdControls() : root.player.scheduleHide()
        background: Item {
            x: scrubber.leftPadding
            width: scrubber.availableWidth
            height: scrubber.height
            readonly property real barHeight: scrubber.compact ? 2.5 : 4
            Rectangle {
                x: scrubber.inset
                width: parent.width - 2 * scrubber.inset
                y: (parent.height - height) / 2
                height: parent.barHeight
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.18)
                Rectangle {
                    objectName: "videoLoadedBar"
                    width: parent.width * root.player.loadedFraction
                    height: parent.height
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, 0.4)
                }
                Rectangle {
                    width: parent.width * scrubber.visualPosition
                    height: parent.height
                    radius: height / 2
                    color: "white"
                }
            }
        }
        handle: Rectangle {
            readonly property real r: scrubber.compact ? 5 : 8
            x: scrubber.leftPadding + scrubber.inset + scrubber.visualPosition * (scrubber.availableWidth - 2 * scrubber.inset) - r
            y: (scrubber.height - height) / 2
            width: 2 * r
            height: 2 * r
            radius: r
            color: "white"
            visible: scrubber.enabled
        }
    }

    component TimeText: Text {
        textFormat: Text.PlainText
        color: root.grey
        font.pixelSize: root.compactChrome || root.compactControls ? 13 : 16
        font.weight: Font.Medium
    }

    component VolumeControl: Item {
        property real sliderWidth: 152
        implicitWidth: muteButton.width + 4 + sliderWidth
        implicitHeight: root.buttonSize
        GlyphButton {
            id: muteButton
            objectName: "videoMuteButton"
            anchors.verticalCenter: parent.verticalCenter
            glyph: root.player.muted ? "muted" : "speaker"
            onClicked: root.player.toggleMute()
        }
        Slider {
            id: volumeSlider
            objectName: "videoVolumeSlider"
            x: muteButton.width + 4
            anchors.verticalCenter: parent.verticalCenter
            width: parent.sliderWidth
            focusPolicy: Qt.NoFocus
            from: 0
            to: 1
            value: root.player.volume
            onMoved: root.player.setVolume(value)
            onPressedChanged: pressed ? root.player.holdControls() : root.player.scheduleHide()
            background: Rectangle {
                x: volumeSlider.leftPadding
                y: (volumeSlider.height - height) / 2
                width: volumeSlider.availableWidth
                height: 3
                radius: 1.5
                color: Qt.rgba(1, 1, 1, 0.25)
                Rectangle {
                    width: parent.width * volumeSlider.visualPosition
                    height: parent.height
                    radius: 1.5
                    color: "white"
                }
            }
            handle: Rectangle {
                x: volumeSlider.leftPadding + volumeSlider.visualPosition * (volumeSlider.availableWidth - width)
                y: (volumeSlider.height - height) / 2
                width: 12
                height: 12
                radius: 6
                color: "white"
            }
        }
    }

    component DarkMenu: Menu {
        y: -height
        onClosed: { root.player.scheduleHide(); root.forceActiveFocus() }
        background: Rectangle {
            implicitWidth: 180
            radius: 10
            color: "#1f1f22"
            border.color: Qt.rgba(1, 1, 1, 0.1)
        }
    }

    component DarkMenuItem: MenuItem {
        id: menuItem
        property bool current: false
        height: 48
        contentItem: Text {
            textFormat: Text.PlainText
            leftPadding: 12
            text: menuItem.text
            color: menuItem.current ? "white" : root.grey
            font.bold: menuItem.current
            font.pixelSize: 15
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: menuItem.highlighted ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
        }
    }

    component SpeedButton: AbstractButton {
        id: speedButton
        objectName: "videoSpeedButton"
        implicitWidth: Math.max(root.buttonSize, label.implicitWidth + 16)
        implicitHeight: root.buttonSize
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        ToolTip.visible: hovered
        ToolTip.text: L10n.Strings.tr("videoPlayerPlaybackSpeed")
        onClicked: { root.player.holdControls(); speedMenu.open() }
        contentItem: Text {
            textFormat: Text.PlainText
            id: label
            text: root.player.speedText
            color: "white"
            font.bold: true
            font.pixelSize: root.compactChrome ? 14 : 17
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 8
            color: speedButton.hovered ? Qt.rgba(1, 1, 1, 0.14) : "transparent"
        }
        DarkMenu {
            id: speedMenu
            objectName: "videoSpeedMenu"
            Repeater {
                model: [0.5, 0.75, 1, 1.25, 1.5, 2]
                DarkMenuItem {
                    required property real modelData
                    objectName: "videoSpeedItem"
                    text: modelData + "x"
                    current: modelData === root.player.speed
                    onTriggered: root.player.setSpeed(modelData)
                }
            }
        }
    }

    component ModeButton: GlyphButton {
        id: modeButton
        objectName: "videoModeButton"
        glyph: "modes"
        tip: L10n.Strings.tr("videoPlayerToggleDisplayMode")
        onClicked: { root.player.holdControls(); modeMenu.open() }
        DarkMenu {
            id: modeMenu
            objectName: "videoModeMenu"
            Repeater {
                model: [{key: "videoPlayerFullscreen", mode: VideoPlayer.Fullscreen},
                        {key: "videoPlayerPictureInPicture", mode: VideoPlayer.PictureInPicture},
                        {key: "videoPlayerSplitScreen", mode: VideoPlayer.Split}]
                DarkMenuItem {
                    required property var modelData
                    current: modelData.mode === root.displayMode
                    text: (modelData.mode === root.displayMode ? "✓  " : "     ") + L10n.Strings.tr(modelData.key)
                    onTriggered: {
                        if (modelData.mode !== root.displayMode) {
                            root.player.storePosition()
                            root.modeChangeRequested(modelData.mode)
                        }
                        root.player.scheduleHide()
                    }
                }
            }
        }
    }

    // The regular controls.
    // The secondary row stands below the timeline, or above it with compact chrome.
    Item {
        id: regular
        objectName: "videoRegularControls"
        visible: root.chromeShown && !root.compactControls
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                  leftMargin: root.leftInset; rightMargin: root.rightInset; bottomMargin: root.bottomInset }
        readonly property real gap: root.compactChrome ? root.buttonGap : 24
        height: timeline.height + secondary.height + gap
        Row {
            id: timeline
            y: root.compactChrome ? secondary.height + regular.gap : 0
            width: parent.width
            spacing: root.compactChrome ? 8 : 12
            GlyphButton {
                objectName: "videoPlayButton"
                implicitWidth: root.compactChrome ? 44 : 78
                implicitHeight: root.compactChrome ? 44 : 64
                glyph: root.player.playing ? "pause" : "play"
                glyphSize: root.compactChrome ? 30 : 58
                onClicked: root.player.togglePlay()
            }
            TimeText {
                objectName: "videoPositionText"
                anchors.verticalCenter: parent.verticalCenter
                text: root.player.positionText
            }
            Scrubber {
                compact: root.compactChrome
                anchors.verticalCenter: parent.verticalCenter
                width: timeline.width - x - durationText.width - timeline.spacing
            }
            TimeText {
                id: durationText
                anchors.verticalCenter: parent.verticalCenter
                text: root.player.durationText
            }
        }
        Row {
            id: secondary
            anchors.right: parent.right
            y: root.compactChrome ? 0 : timeline.height + regular.gap
            spacing: root.buttonGap
            // The slider gives way in a narrow view, so that no button is cut off.
            VolumeControl {
                readonly property int buttons: 3 + (root.hasModeChange ? 1 : 0) + (root.canForward ? 1 : 0)
                sliderWidth: Math.max(40, Math.min(root.compactChrome ? 82 : 152,
                                                   regular.width - root.buttonSize - 4 - buttons * (root.buttonSize + root.buttonGap) - 8))
            }
            SpeedButton {}
            GlyphButton {
                objectName: "videoStatusButton"
                glyph: root.player.downloaded ? "check" : "saved"
                onClicked: root.player.downloadedNotice()
            }
            ModeButton { visible: root.hasModeChange }
            GlyphButton {
                objectName: "videoForwardButton"
                visible: root.canForward
                glyph: "forward"
                onClicked: { root.player.holdControls(); root.forwardRequested() }
            }
        }
    }

    // The floating player's controls.
    Item {
        objectName: "videoCompactControls"
        anchors.fill: parent
        visible: root.chromeShown && root.compactControls
        readonly property var items: root.player.compactBarItems(width, root.pip, root.hasModeChange)
        // Keeps the bar readable over a bright picture.
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 56
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.6) }
            }
        }
        GlyphButton {
            objectName: "videoPlayButton"
            anchors.centerIn: parent
            implicitWidth: 54
            implicitHeight: 54
            glyph: root.player.playing ? "pause" : "play"
            glyphSize: 30
            background: Rectangle { radius: 27; color: Qt.rgba(0, 0, 0, 0.5) }
            onClicked: root.player.togglePlay()
        }
        Row {
            id: bar
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 12; bottomMargin: 10 }
            spacing: 6
            readonly property var items: parent.items
            ModeButton { visible: bar.items.indexOf("mode") >= 0; implicitWidth: 34; implicitHeight: 34 }
            TimeText { visible: bar.items.indexOf("position") >= 0; text: root.player.positionText; anchors.verticalCenter: parent.verticalCenter }
            Scrubber {
                anchors.verticalCenter: parent.verticalCenter
                width: bar.width - x - trailing.width - (trailing.width > 0 ? bar.spacing : 0)
            }
            Row {
                id: trailing
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                GlyphButton {
                    objectName: "videoMuteButton"
                    visible: bar.items.indexOf("mute") >= 0
                    implicitWidth: 34
                    implicitHeight: 34
                    glyph: root.player.muted ? "muted" : "speaker"
                    onClicked: root.player.toggleMute()
                }
                VolumeControl { visible: bar.items.indexOf("volume") >= 0; sliderWidth: 70 }
                Text {
                    textFormat: Text.PlainText
                    objectName: "videoSpeedText"
                    visible: bar.items.indexOf("speed") >= 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.player.speedText
                    color: "white"
                    font.bold: true
                    font.pixelSize: 13
                }
                GlyphButton {
                    objectName: "videoFullscreenButton"
                    visible: bar.items.indexOf("fullscreen") >= 0
                    implicitWidth: 34
                    implicitHeight: 34
                    glyph: "modes"
                    onClicked: { root.player.storePosition(); root.modeChangeRequested(VideoPlayer.Fullscreen); root.player.scheduleHide() }
                }
            }
        }
    }

    // The floating player's top bar.
    Row {
        visible: root.pip && root.player.ready && root.player.controlsVisible
        anchors { right: parent.right; top: parent.top; margins: 4 }
        spacing: 4
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, root.width - 48)
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            text: root.player.technicalLine + (root.player.downloadLine !== "" ? " · " + root.player.downloadLine : "")
            color: root.grey
            font.pixelSize: 10
        }
        GlyphButton {
            objectName: "videoCloseButton"
            implicitWidth: 28
            implicitHeight: 28
            glyph: "close"
            glyphSize: 16
            onClicked: root.player.close()
        }
    }

    GlyphButton {
        objectName: "videoCloseButton"
        visible: (!root.player.ready || root.player.controlsVisible) && !(root.pip && root.player.ready)
        x: root.presentation === "fullscreen" ? (root.compactChrome ? 8 : 12) : root.width - width - (root.pip ? 4 : 8)
        y: root.presentation === "fullscreen" ? (root.compactChrome ? 6 : 12) : (root.pip ? 3 : 8)
        implicitWidth: root.presentation === "fullscreen" ? (root.compactChrome ? 44 : 48) : 34
        implicitHeight: implicitWidth
        glyph: "close"
        background: Rectangle {
            radius: width / 2
            color: root.presentation === "fullscreen" ? Qt.rgba(0, 0, 0, 0.5) : "transparent"
        }
        onClicked: root.player.close()
    }
}
