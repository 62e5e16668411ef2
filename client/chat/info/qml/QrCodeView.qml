import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Info
import Vesk.L10n as L10n

// A QR code of a group's link (or the own user's) on a card: the avatar and name on the
// brand gradient above it, the instruction below. The code is drawn at level H with round
// finders and dots, and the avatar sits over its centre.
Item {
    id: root
    objectName: "qrCodeView"
    property var chatId: 0
    property string name: ""
    property bool isGroup: true
    property StackView navigator: null
    // Off where the page fills a detail pane with nothing to go back to.
    property bool showBack: true
    readonly property alias model: vm
    readonly property bool squareAvatar: vm.isGroup && !DisplaySettings.circularGroupAvatars

    QrCodeViewModel {
        id: vm
        chatId: root.chatId
        isGroup: root.isGroup
        name: root.name
    }
    Component.onCompleted: vm.load()

    ChatWallpaperLayer {
        anchors.fill: parent
    }

    NavHeader {
        id: header
        z: 2
        width: root.width
        title: vm.isGroup ? "qrCodeGroupTitle" : "qrCodeMineTitle"
        navigator: root.navigator
        autoBack: root.showBack
    }

    Flickable {
        id: scroller
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: card.height + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {}

        FrostedCard {
            id: card
            objectName: "qrCodeCard"
            y: 24
            width: Math.min(scroller.width - 48, 340)
            anchors.horizontalCenter: parent.horizontalCenter
            implicitHeight: identity.height + codeArea.height + instruction.implicitHeight + 56

            // The identity header on the brand gradient.
            Rectangle {
                id: identity
                width: parent.width
                height: 92
                radius: 22
                gradient: Gradient {
                    GradientStop { position: 0; color: AppTheme.brandGradientTop }
                    GradientStop { position: 1; color: AppTheme.brandGradientBottom }
                }
                // Square lower corners where the header meets the white code area.
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 22
                    color: AppTheme.brandGradientBottom
                }
                Rectangle {
                    id: avatarBorder
                    x: 18
                    anchors.verticalCenter: parent.verticalCenter
                    width: 54
                    height: 54
                    radius: root.squareAvatar ? 14 : 27
                    color: "white"
                    PhotoAvatar {
                        anchors.centerIn: parent
                        size: 50
                        name: vm.name
                        fileId: vm.photoFileId
                        rounded: root.squareAvatar
                    }
                }
                Column {
                    x: avatarBorder.x + avatarBorder.width + 14
                    width: parent.width - x - 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        objectName: "qrCodeName"
                        width: parent.width
                        text: vm.name
                        font: AppTextStyle.live.titleFont(600)
                        color: "white"
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                    }
                    Text {
                        objectName: "qrCodeUsername"
                        visible: vm.username !== ""
                        width: parent.width
                        text: "@" + vm.username
                        font: AppTextStyle.live.footnoteFont()
                        color: "white"
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }
            }

            // The code on a white square, so that it reads in the dark theme too.
            Rectangle {
                id: codeArea
                anchors.top: identity.bottom
                anchors.topMargin: 20
                anchors.horizontalCenter: parent.horizontalCenter
                width: 248
                height: 248
                radius: 16
                color: "white"
                QrCodeItem {
                    id: code
                    objectName: "qrCodeImage"
                    visible: vm.link !== ""
                    anchors.centerIn: parent
                    width: 224
                    height: 224
                    text: vm.link
                    color: AppTheme.brand
                    level: QrCodeItem.High
                    rounded: true
                    clearCentre: vm.centreBadgeShare
                }
                Rectangle {
                    objectName: "qrCodeBadge"
                    visible: code.visible
                    anchors.centerIn: parent
                    width: 52
                    height: 52
                    radius: root.squareAvatar ? 13 : 26
                    color: "white"
                    PhotoAvatar {
                        anchors.centerIn: parent
                        size: 46
                        name: vm.name
                        fileId: vm.photoFileId
                        rounded: root.squareAvatar
                    }
                }
                Spinner {
                    anchors.centerIn: parent
                    visible: !vm.loaded
                }
                Text {
                    objectName: "qrCodeNoCode"
                    visible: vm.loaded && vm.link === ""
                    anchors.centerIn: parent
                    width: parent.width - 32
                    horizontalAlignment: Text.AlignHCenter
                    text: L10n.Strings.tr("qrCodeNoGroupQrCode")
                    font: AppTextStyle.live.bodyFont()
                    color: "#6E6E73"
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }

            Text {
                id: instruction
                objectName: "qrCodeInstruction"
                anchors.top: codeArea.bottom
                anchors.topMargin: 16
                x: 20
                width: parent.width - 40
                horizontalAlignment: Text.AlignHCenter
                text: L10n.Strings.tr(vm.isGroup ? "qrCodeScanToJoinGroup" : "qrCodeScanToAddFriend")
                font: AppTextStyle.live.footnoteFont()
                color: AppColors.textSecondary
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }
    }
}
