import QtQuick
import QtQuick.Window
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The lock page: PIN dots, a ten-key pad with backspace, and "Forgot PIN?" with its reset
// confirmation. Digits and Backspace of the keyboard work as the keys do.
FocusScope {
    id: root
    objectName: "appLockPinPad"
    readonly property alias pad: padState
    focus: true

    AppLockPadState {
        id: padState
        page: root
    }

    // While the pad is up the keyboard is its own, whatever below asks for the focus.
    function takeFocus() {
        const window = root.Window.window
        if (!window || !root.visible)
            return
        let item = window.activeFocusItem
        while (item && item !== root)
            item = item.parent
        if (item !== root)
            root.forceActiveFocus()
    }
    Component.onCompleted: Qt.callLater(root.takeFocus)
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { Qt.callLater(root.takeFocus) }
        function onActiveChanged() { Qt.callLater(root.takeFocus) }
    }

    Keys.onPressed: event => {
        if (event.text.length === 1 && event.text >= "0" && event.text <= "9") {
            padState.append(event.text)
            event.accepted = true
        } else if (event.key === Qt.Key_Backspace) {
            padState.backspace()
            event.accepted = true
        } else {
            // Back navigation and every other key stop here.
            event.accepted = true
        }
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }
    // Nothing below takes a pointer event.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    Column {
        id: padPage
        objectName: "pinPadPage"
        visible: !padState.showForgot
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 72, 360)
        y: Math.max(24, (parent.height - height) * 0.55)
        spacing: 0

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: "lock"
            size: 40
            color: AppTheme.brand
        }
        Item { width: 1; height: 16 }
        Text {
            objectName: "pinPadTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.Strings.tr("appLockEnterPin")
            font: AppTextStyle.live.bodyLargeFont(600)
            color: AppColors.textPrimary
            textFormat: Text.PlainText
        }
        Item { width: 1; height: 28 }
        Row {
            objectName: "pinDots"
            anchors.horizontalCenter: parent.horizontalCenter
            height: 26
            spacing: 14
            Repeater {
                model: 4
                Rectangle {
                    required property int index
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12
                    height: 12
                    radius: 6
                    border.width: 1.5
                    readonly property bool filled: index < padState.filledCircles
                    color: filled ? AppTheme.brand : "transparent"
                    border.color: filled ? AppTheme.brand : AppColors.separator
                }
            }
            Text {
                objectName: "pinExtraDots"
                visible: padState.extraDots.length > 0
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: -4
                text: padState.extraDots
                font.pixelSize: 22
                color: AppTheme.brand
                textFormat: Text.PlainText
            }
        }
        Item { width: 1; height: 24 }
        Text {
            objectName: "forgotPinButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.Strings.tr("appLockForgotPin")
            font: AppTextStyle.live.bodyFont()
            color: AppColors.textSecondary
            opacity: padState.busy ? 0.5 : 1
            textFormat: Text.PlainText
            Hoverable {
                anchors.fill: parent
                anchors.margins: -6
                enabled: !padState.busy
                onTapped: padState.openForgot()
            }
        }
        Item { width: 1; height: 24 }
        Grid {
            objectName: "digitPad"
            width: parent.width
            columns: 3
            Repeater {
                model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0", "back"]
                Item {
                    id: cell
                    required property string modelData
                    width: padPage.width / 3
                    height: 76
                    Rectangle {
                        objectName: "pinKey_" + cell.modelData
                        visible: cell.modelData.length > 0
                        anchors.fill: parent
                        anchors.margins: 6
                        radius: 14
                        color: keyArea.hovered ? AppColors.hover : AppColors.surface
                        opacity: 0.9
                        Text {
                            visible: cell.modelData !== "back"
                            anchors.centerIn: parent
                            text: cell.modelData
                            font.pixelSize: 26
                            font.weight: Font.Medium
                            color: AppColors.textPrimary
                            textFormat: Text.PlainText
                        }
                        AppIcon {
                            visible: cell.modelData === "back"
                            anchors.centerIn: parent
                            icon: "back"
                            size: 26
                            color: AppColors.textPrimary
                        }
                        Hoverable {
                            id: keyArea
                            anchors.fill: parent
                            onTapped: cell.modelData === "back" ? padState.backspace() : padState.append(cell.modelData)
                        }
                    }
                }
            }
        }
    }

    // The reset confirmation.
    Column {
        objectName: "forgotConfirm"
        visible: padState.showForgot
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 56, 420)
        y: Math.max(24, (parent.height - height) / 2)
        spacing: 0
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: "lock"
            size: 36
            color: "#FF3B30"
        }
        Item { width: 1; height: 16 }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.Strings.tr("appLockForgotPinTitle")
            font: AppTextStyle.live.titleFont(600)
            color: AppColors.textPrimary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Item { width: 1; height: 8 }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.Strings.tr("appLockForgotPinMessage")
            font: AppTextStyle.live.footnoteFont()
            color: AppColors.textSecondary
            lineHeight: 1.35
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Item { width: 1; height: 28 }
        Row {
            width: parent.width
            spacing: 8
            PadActionButton {
                objectName: "forgotCancelButton"
                width: (parent.width - 8) / 2
                label: "countryPickerCancel"
                inert: padState.busy
                onTapped: padState.cancelForgot()
            }
            PadActionButton {
                objectName: "forgotConfirmButton"
                width: (parent.width - 8) / 2
                label: "appLockForgotPinConfirm"
                destructive: true
                inert: padState.busy
                onTapped: padState.confirmReset()
            }
        }
    }

    component PadActionButton: Rectangle {
        id: button
        property string label: ""
        property bool destructive: false
        property bool inert: false
        signal tapped()
        height: 44
        radius: 16
        color: destructive ? "#FF3B30" : AppColors.surface
        opacity: inert ? 0.5 : 1
        Text {
            anchors.centerIn: parent
            text: L10n.Strings.tr(button.label)
            font: AppTextStyle.live.bodyFont(600)
            color: button.destructive ? "white" : AppColors.textPrimary
            textFormat: Text.PlainText
        }
        Hoverable {
            anchors.fill: parent
            enabled: !button.inert
            onTapped: button.tapped()
        }
    }
}
