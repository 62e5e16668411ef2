import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtMultimedia
import Vesk.Theme
import Vesk.Components
import Vesk.Auth
import Vesk.L10n as L10n

// The login QR scanner page: the camera under a dimmed viewfinder, close, camera switch,
// torch and open-image controls. It reports its outcome through finished(result) and pops
// itself off a StackView it is on.
Item {
    id: root
    required property QrLoginScannerViewModel model
    signal finished(var result)

    objectName: "qrLoginScannerView"
    focus: true
    readonly property BarcodeScanner scanner: root.model.scanner

    Component.onCompleted: {
        root.model.page = root
        root.scanner.videoOutput = Qt.binding(() => videoOutput.videoSink)
        root.model.start()
    }
    Keys.onEscapePressed: root.model.closeByUser()

    Connections {
        target: root.model
        function onCloseRequested(result) {
            root.finished(result)
            if (root.StackView.view)
                root.StackView.view.pop()
        }
    }

    // A round control: brand fill when active, else dark glass; dimmed glyph when inactive.
    component CircleButton: Rectangle {
        id: circle
        property string icon: ""
        property bool tappable: true
        property bool active: false
        signal tapped()
        width: 44
        height: 44
        radius: 22
        color: active ? AppTheme.brand : Qt.rgba(0, 0, 0, 0.4)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.2)
        Behavior on color { ColorAnimation { duration: 160 } }
        AuthGlyph {
            anchors.centerIn: parent
            icon: circle.icon
            color: "white"
            opacity: circle.tappable ? 1 : 0.4
            Behavior on opacity { NumberAnimation { duration: 160 } }
        }
        TapHandler {
            enabled: circle.tappable
            onTapped: circle.tapped()
        }
        HoverHandler { cursorShape: circle.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    VideoSurface {
        id: videoOutput
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectCrop
        clip: true
    }

    BusyIndicator {
        objectName: "cameraStarting"
        anchors.centerIn: parent
        visible: root.scanner.status === BarcodeScanner.Starting
        running: visible && WindowScene.seen
    }
    Text {
        objectName: "cameraFailed"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: root.scanner.status === BarcodeScanner.Failed
        text: L10n.Strings.tr("privacyLoginQrAcceptFailed")
        color: "white"
        font: AppTextStyle.live.bodyFont()
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }

    // The dimmed viewfinder with its frame.
    Item {
        id: overlay
        objectName: "scannerOverlay"
        anchors.fill: parent
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.4)
        }
        Rectangle {
            id: frame
            objectName: "scannerFrame"
            anchors.centerIn: parent
            width: Math.max(230, Math.min(320, overlay.width * 0.68))
            height: width
            radius: 28
            color: "transparent"
            border.width: 3
            border.color: root.model.busy ? AppTheme.brand : "white"
            Behavior on width { NumberAnimation { duration: 180 } }
            Behavior on border.color { ColorAnimation { duration: 180 } }
            BusyIndicator {
                anchors.centerIn: parent
                visible: root.model.busy
                running: visible && WindowScene.seen
                palette.dark: AppTheme.brand
            }
        }
    }

    Row {
        x: 16
        y: 16 + DesktopHelpers.topInset(0)
        CircleButton {
            objectName: "closeButton"
            icon: "close"
            onTapped: root.model.closeByUser()
        }
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 16 + DesktopHelpers.topInset(0)
        spacing: 10
        CircleButton {
            objectName: "imageButton"
            icon: "image"
            tappable: !root.model.busy
            onTapped: imageDialog.open()
        }
        CircleButton {
            objectName: "cameraSwitchButton"
            icon: "cameraSwitch"
            tappable: !root.model.busy
            onTapped: root.model.switchCamera()
        }
        CircleButton {
            objectName: "torchButton"
            icon: "torch"
            tappable: !root.model.busy && root.scanner.torchState !== BarcodeScanner.TorchUnavailable
            active: root.scanner.torchState === BarcodeScanner.TorchOn
            onTapped: root.model.toggleTorch()
        }
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        width: parent.width - 48
        spacing: 6
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.Strings.tr("privacyScanLoginQr")
            font: AppTextStyle.live.titleFont(700)
            color: "white"
            textFormat: Text.PlainText
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.Strings.tr("privacyScanLoginQrSubtitle")
            font: AppTextStyle.live.footnoteFont()
            color: Qt.rgba(1, 1, 1, 0.8)
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }

    FileDialog {
        id: imageDialog
        nameFilters: ["Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"]
        onAccepted: root.model.scanImageFile(selectedFile)
    }
}
