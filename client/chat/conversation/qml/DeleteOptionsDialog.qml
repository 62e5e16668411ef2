import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Conversation

// The delete dialog: switches for this message and, for another sender's message, report,
// block and delete everything from them. The barrier, Escape and Cancel close it.
Item {
    id: root
    required property MessageMenuController controller
    readonly property DeleteOptionsModel options: controller.deleteOptions

    anchors.fill: parent
    visible: options !== null
    focus: visible
    onVisibleChanged: if (visible) forceActiveFocus()
    Keys.onEscapePressed: controller.cancelDelete()

    Rectangle {
        objectName: "deleteDialogBarrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.42)
        MouseArea {
            anchors.fill: parent
            onClicked: root.controller.cancelDelete()
        }
    }

    Rectangle {
        objectName: "deleteOptionsDialog"
        anchors.centerIn: parent
        width: Math.min(root.width - 40, 420)
        height: content.implicitHeight + 24 + 18
        radius: 16
        color: AppColors.surface
        layer.enabled: false
        SoftShadow {
            anchors.fill: parent
            radius: 16
            blur: 26
            offsetY: 10
            color: Qt.rgba(0, 0, 0, 0.2)
            z: -1
        }
        MouseArea {
            anchors.fill: parent
        }

        Column {
            id: content
            x: 24
            y: 24
            width: parent.width - 48
            Text {
                width: parent.width
                text: L10n.Strings.tr("chatDeleteSingleMessageQuestion")
                font.pixelSize: 19
                font.bold: true
                lineHeight: 1.28
                wrapMode: Text.Wrap
                color: AppColors.textPrimary
                textFormat: Text.PlainText
            }
            Item {
                width: 1
                height: 13
            }
            Repeater {
                model: root.options ? [
                    {key: "deleteMessage", label: L10n.Strings.tr("chatDeleteOptionDeleteMessage"), shown: true},
                    {key: "reportSpam", label: L10n.Strings.tr("chatDeleteOptionReportSpam"), shown: root.options.showSenderOptions},
                    {key: "blockSender", label: L10n.Strings.tr("chatDeleteOptionBlockSender"), shown: root.options.showSenderOptions},
                    {key: "deleteAllFromSender", label: L10n.Strings.tr("chatDeleteOptionDeleteAllFromSender", {value1: root.options.senderName}), shown: root.options.canDeleteAll}
                ] : []
                delegate: Item {
                    id: option
                    required property var modelData
                    readonly property bool on: root.options ? root.options[modelData.key] : false
                    objectName: "deleteOption_" + modelData.key
                    visible: modelData.shown
                    width: content.width
                    height: visible ? Math.max(26, label.implicitHeight) + 18 : 0
                    Rectangle {
                        id: box
                        anchors.verticalCenter: parent.verticalCenter
                        width: 26
                        height: 26
                        radius: 5
                        color: option.on ? AppColors.accent : "transparent"
                        border.width: 2
                        border.color: option.on ? AppColors.accent : AppColors.textTertiary
                        Behavior on color { ColorAnimation { duration: 140 } }
                        MessageMenuGlyph {
                            anchors.centerIn: parent
                            visible: option.on
                            icon: "check"
                            color: "white"
                            size: 17
                        }
                    }
                    Text {
                        id: label
                        anchors.left: box.right
                        anchors.leftMargin: 16
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: option.modelData.label
                        font.pixelSize: 17
                        lineHeight: 1.25
                        wrapMode: Text.Wrap
                        color: AppColors.textPrimary
                        textFormat: Text.PlainText
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.options[option.modelData.key] = !option.on
                    }
                }
            }
            Item {
                width: 1
                height: 14
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                Text {
                    objectName: "deleteCancel"
                    textFormat: Text.PlainText
                    text: L10n.Strings.tr("countryPickerCancel")
                    font.pixelSize: 16
                    font.bold: true
                    color: AppColors.textSecondary
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 10
                    bottomPadding: 10
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.controller.cancelDelete()
                    }
                }
                Text {
                    objectName: "deleteConfirm"
                    readonly property bool enabledNow: root.options ? root.options.canConfirm : false
                    textFormat: Text.PlainText
                    text: L10n.Strings.tr("chatDelete")
                    font.pixelSize: 16
                    font.bold: true
                    color: enabledNow ? "#FF6961" : AppColors.textTertiary
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 10
                    bottomPadding: 10
                    MouseArea {
                        anchors.fill: parent
                        enabled: parent.enabledNow
                        onClicked: root.controller.confirmDelete()
                    }
                }
            }
        }
    }
}
