import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Call

// The current call over the whole window: the peer, the status, the key emojis, the video
// and the controls. Empty while there is no call.
Rectangle {
    id: root
    objectName: "callScreen"
    property CallManager manager: null
    readonly property alias state_: screen
    readonly property bool videoActive: screen.videoActive

    visible: manager !== null && manager.hasCall
    color: "#101014"
    focus: visible
    // The call ended: its sheets and dialogs close with it.
    signal ended()
    onVisibleChanged: if (!visible) ended()

    CallScreenState {
        id: screen
        manager: root.manager
        shown: root.visible
    }

    // Every click and key stays in the call.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    // The backdrop: the peer's photo, blurred by drawing it tiny and scaling it up, else a
    // dark gradient; the remote video over it while a video call is up.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#2B2F3A" }
            GradientStop { position: 1; color: "#0E0F13" }
        }
    }
    TdImageState {
        id: backdrop
        fileId: root.manager ? root.manager.peerPhotoFileId : 0
        miniThumbnail: root.manager ? root.manager.peerPhotoMiniThumb : ""
    }
    Image {
        objectName: "callBackdropPhoto"
        anchors.fill: parent
        visible: status === Image.Ready && !root.videoActive
        source: backdrop.source
        sourceSize: Qt.size(16, 16)
        fillMode: Image.PreserveAspectCrop
        smooth: true
        asynchronous: true
    }
    Loader {
        anchors.fill: parent
        active: root.videoActive
        sourceComponent: CallVideoView {
            objectName: "remoteVideo"
            role: "remote"
        }
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, root.videoActive ? 0.35 : 0.45) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, root.videoActive ? 0.55 : 0.70) }
        }
    }

    // The own picture while a video call is up.
    Rectangle {
        objectName: "localPreview"
        visible: root.videoActive
        width: 96
        height: 132
        y: 56
        anchors.right: parent.right
        anchors.rightMargin: 16
        radius: 12
        clip: true
        color: "#2A2C33"
        Loader {
            anchors.fill: parent
            active: root.videoActive && screen.localVideoShown
            sourceComponent: CallVideoView {
                objectName: "localVideo"
                role: "local"
            }
        }
        AppIcon {
            anchors.centerIn: parent
            visible: !screen.localVideoShown
            icon: "camera"
            size: 28
            color: Qt.rgba(1, 1, 1, 0.6)
        }
    }

    Column {
        id: header
        y: root.videoActive ? 12 : 56
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 48, 560)
        spacing: 8

        PhotoAvatar {
            objectName: "callAvatar"
            visible: !root.videoActive
            anchors.horizontalCenter: parent.horizontalCenter
            size: 104
            name: root.manager ? root.manager.peerName : ""
            fileId: root.manager ? root.manager.peerPhotoFileId : 0
            miniThumbnail: root.manager ? root.manager.peerPhotoMiniThumb : ""
        }
        Item {
            width: 1
            height: root.videoActive ? 0 : 8
        }
        Text {
            objectName: "callPeerName"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: screen.shownName
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "white"
            font.pixelSize: root.videoActive ? 18 : 26
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
        }
        Text {
            objectName: "callStatus"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: screen.statusText
            elide: Text.ElideRight
            color: Qt.rgba(1, 1, 1, 0.75)
            font.pixelSize: root.videoActive ? 13 : 15
            textFormat: Text.PlainText
        }
        Item {
            width: 1
            height: 10
            visible: screen.secureRowShown
        }
        Rectangle {
            objectName: "callSecureRow"
            visible: screen.secureRowShown
            anchors.horizontalCenter: parent.horizontalCenter
            width: secureRow.implicitWidth + 28
            height: secureRow.implicitHeight + 14
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.12)
            Row {
                id: secureRow
                anchors.centerIn: parent
                spacing: 10
                Text {
                    objectName: "callEmojis"
                    anchors.verticalCenter: parent.verticalCenter
                    text: screen.secureEmojis
                    font.pixelSize: 22
                    textFormat: Text.PlainText
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.Strings.tr("callEndToEndEncrypted")
                    color: Qt.rgba(1, 1, 1, 0.8)
                    font.pixelSize: 12
                    textFormat: Text.PlainText
                }
            }
        }
    }

    Column {
        id: bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 48, 560)
        spacing: 24

        Text {
            objectName: "callMessage"
            visible: root.manager !== null && root.manager.message.length > 0 && root.manager.mediaReady
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.manager ? root.manager.message : ""
            color: "#FF8A80"
            font.pixelSize: 13
            textFormat: Text.PlainText
        }

        // Ringing here: decline and accept.
        Row {
            objectName: "incomingControls"
            visible: screen.ringingIncoming
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Math.max(60, Math.min(parent.width - 2 * 68, 200))
            CallButton {
                objectName: "callDeclineButton"
                icon: "phone"
                iconRotation: 135
                label: L10n.Strings.tr("callDecline")
                fill: "#FF3B30"
                diameter: 68
                onTapped: root.manager.end()
            }
            CallButton {
                objectName: "callAcceptButton"
                icon: root.manager && root.manager.isVideo ? "video" : "phone"
                label: L10n.Strings.tr("callAccept")
                fill: "#07C160"
                diameter: 68
                onTapped: root.manager.accept()
            }
        }

        Column {
            visible: !screen.ringingIncoming
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 30
            Row {
                objectName: "callToggles"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 26
                CallToggle {
                    objectName: "callMuteToggle"
                    icon: root.manager && root.manager.muted ? "micOff" : "mic"
                    label: L10n.Strings.tr("callMute")
                    on: root.manager !== null && root.manager.muted
                    onTapped: root.manager.toggleMute()
                }
                CallToggle {
                    objectName: "callCameraToggle"
                    visible: root.manager !== null && root.manager.isVideo
                    icon: "video"
                    label: L10n.Strings.tr("callCamera")
                    on: root.manager !== null && root.manager.videoEnabled
                    onTapped: root.cameraToggled()
                }
                CallToggle {
                    objectName: "callScreenShareToggle"
                    visible: root.manager !== null && root.manager.isVideo
                    icon: "screen"
                    label: L10n.Strings.tr("callScreenShare")
                    on: root.manager !== null && root.manager.screenSharing
                    onTapped: root.screenShareToggled()
                }
            }
            CallButton {
                objectName: "callHangUpButton"
                anchors.horizontalCenter: parent.horizontalCenter
                icon: "phone"
                iconRotation: 135
                label: L10n.Strings.tr("callHangUp")
                fill: "#FF3B30"
                diameter: 66
                onTapped: root.manager.end()
            }
        }
    }

    function cameraToggled() {
        if (root.manager.videoEnabled) {
            root.manager.disableVideo()
            return
        }
        const sheet = cameraSheet.createObject(root)
        root.ended.connect(sheet.close)
        sheet.open()
    }

    function screenShareToggled() {
        if (root.manager.screenSharing) {
            root.manager.stopScreenShareThen(() => {})
            return
        }
        root.manager.listScreenSourcesThen(sources => {
            if (!root.visible)
                return
            if (sources.length === 0) {
                screen.toast(root, "callScreenShareNoSources")
                return
            }
            const dialog = sourceDialog.createObject(root, {
                displays: sources.filter(s => s.isDisplay),
                windows: sources.filter(s => !s.isDisplay)
            })
            root.ended.connect(dialog.close)
            dialog.picked.connect(source => {
                if (!root.visible)
                    return
                root.manager.startScreenShareThen(source.id, source.name, ok => {
                    if (!ok && root.visible)
                        screen.toast(root, "callScreenShareFailed")
                })
            })
            dialog.open()
        })
    }

    Component {
        id: sourceDialog
        ScreenSourceDialog {}
    }

    // The camera to turn on.
    Component {
        id: cameraSheet
        Popup {
            id: sheet
            objectName: "callCameraSheet"
            parent: Overlay.overlay
            modal: true
            dim: true
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            anchors.centerIn: parent
            width: Math.min(340, parent ? parent.width - 32 : 340)
            padding: 0
            background: PopupPressGuard {}
            onClosed: sheet.destroy()
            Overlay.modal: Rectangle {
                color: AppColors.barrier
            }
            contentItem: Rectangle {
                // Opaque over the call's moving picture.
                radius: 28
                color: AppColors.dark ? "#1C1C1E" : "#FFFFFF"
                border.color: AppColors.separator
                border.width: 1
                implicitHeight: sheetColumn.implicitHeight + 40
              Column {
                id: sheetColumn
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 10
                Text {
                    width: parent.width
                    text: L10n.Strings.tr("callSelectCamera")
                    font: AppTextStyle.live.titleFont()
                    color: AppColors.textPrimary
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                DialogAction {
                    objectName: "callFrontCamera"
                    width: parent.width
                    label: L10n.Strings.tr("callFrontCamera")
                    onTapped: { sheet.close(); root.manager.enableVideo(true) }
                }
                DialogAction {
                    objectName: "callRearCamera"
                    width: parent.width
                    label: L10n.Strings.tr("callRearCamera")
                    onTapped: { sheet.close(); root.manager.enableVideo(false) }
                }
                DialogAction {
                    objectName: "callCameraCancel"
                    width: parent.width
                    primary: true
                    label: L10n.Strings.tr("countryPickerCancel")
                    onTapped: sheet.close()
                }
              }
            }
        }
    }
}
