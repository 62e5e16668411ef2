import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Update
import Vesk.L10n as L10n

// The offer of a newer release: update (opens its page), later, or ignore this version.
Popup {
    id: root
    objectName: "updateAlert"
    property AppUpgrader upgrader: AppUpgrader

    modal: true
    dim: true
    focus: true
    // Opened and closed by the checker; Escape closing it does not break the link.
    Component.onCompleted: if (upgrader.alertShown) open()
    Connections {
        target: root.upgrader
        function onChanged() {
            if (root.upgrader.alertShown && !root.visible)
                root.open()
            else if (!root.upgrader.alertShown && root.visible)
                root.close()
        }
    }
    closePolicy: Popup.CloseOnEscape
    padding: 0
    background: PopupPressGuard {}
    anchors.centerIn: Overlay.overlay
    width: Math.min(340, (parent ? parent.width : 340) - 96)
    height: Math.min(surface.implicitHeight, (parent ? parent.height : surface.implicitHeight) - 48)
    // Escape means later.
    onClosed: if (upgrader.alertShown) upgrader.remindLater()

    Overlay.modal: Rectangle {
        color: AppColors.barrier
    }

    contentItem: FrostedSurface {
        id: surface
        blur: GlassBlur.Thick
        radius: 28
        topPadding: 20
        leftPadding: 20
        rightPadding: 20
        bottomPadding: 16
        showBorder: true
        showShadow: true
        implicitHeight: column.implicitHeight + 36

        Column {
            id: column
            width: parent.width
            spacing: 8
            Text {
                objectName: "updateTitle"
                width: parent.width
                text: L10n.Strings.tr("updateNewVersionFound")
                font: AppTextStyle.live.titleFont(600)
                color: AppColors.textPrimary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Text {
                objectName: "updatePrompt"
                width: parent.width
                text: L10n.Strings.tr("updateVersionPrompt", {value1: root.upgrader.offeredVersion,
                                                                value2: root.upgrader.installedVersion})
                font: AppTextStyle.live.footnoteFont()
                lineHeight: 1.35
                color: AppColors.textSecondary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Text {
                objectName: "updateNotes"
                width: parent.width
                visible: text.length > 0
                text: root.upgrader.releaseNotes
                font: AppTextStyle.live.footnoteFont()
                color: AppColors.textTertiary
                wrapMode: Text.Wrap
                maximumLineCount: 8
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Item {
                width: 1
                height: 8
            }
            DialogAction {
                objectName: "updateButton"
                width: parent.width
                label: L10n.Strings.tr("updateAction")
                primary: true
                onTapped: root.upgrader.acceptUpdate()
            }
            Row {
                width: parent.width
                spacing: 8
                DialogAction {
                    objectName: "updateIgnoreButton"
                    visible: !root.upgrader.critical
                    width: (parent.width - 8) / 2
                    label: L10n.Strings.tr("updateIgnore")
                    onTapped: root.upgrader.ignoreVersion()
                }
                DialogAction {
                    objectName: "updateLaterButton"
                    width: root.upgrader.critical ? parent.width : (parent.width - 8) / 2
                    label: L10n.Strings.tr("updateLater")
                    onTapped: root.upgrader.remindLater()
                }
            }
        }
    }
}
