import QtQuick
import QtQuick.Controls
import Vesk.App.Shell
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// The one-off sheet that points to three of the app's own features; a tile closes it and
// then opens its page.
Popup {
    id: root
    objectName: "growthFeaturesSheet"
    required property GrowthFeaturesPrompt prompt

    modal: true
    dim: true
    focus: true
    Component.onCompleted: if (prompt.sheetShown) open()
    Connections {
        target: root.prompt
        function onSheetShownChanged() {
            if (root.prompt.sheetShown)
                root.open()
            else
                root.close()
        }
    }
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    background: PopupPressGuard {}
    anchors.centerIn: Overlay.overlay
    width: Math.min(320, (parent ? parent.width : 320) - 48)
    height: Math.min(surface.implicitHeight, (parent ? parent.height : surface.implicitHeight) - 48)
    onClosed: prompt.closeSheet("")

    Overlay.modal: Rectangle {
        color: AppColors.barrier
    }

    contentItem: FrostedSurface {
        id: surface
        blur: GlassBlur.Thick
        radius: 28
        topPadding: 20
        leftPadding: 16
        rightPadding: 16
        bottomPadding: 16
        showBorder: true
        showShadow: true
        implicitHeight: column.implicitHeight + 36

        Column {
            id: column
            width: parent.width
            spacing: 10
            Text {
                width: parent.width
                text: L10n.Strings.tr("growthPromptTitle")
                font: AppTextStyle.live.titleFont(600)
                color: AppColors.textPrimary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Text {
                width: parent.width
                text: L10n.Strings.tr("growthPromptBody")
                font: AppTextStyle.live.footnoteFont()
                color: AppColors.textSecondary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Repeater {
                model: [
                    {tile: "cleanMode", icon: "check", accent: "#34C759", tint: "#2434C759", title: "cleanModeTitle", body: "growthPromptClean"},
                    {tile: "proxy", icon: "forward", accent: "#007AFF", tint: "#24007AFF", title: "proxyTitle", body: "growthPromptProxy"},
                    {tile: "summary", icon: "pencil", accent: "#AF52DE", tint: "#24AF52DE", title: "summarySettingsTitle", body: "growthPromptSummary"}
                ]
                delegate: Rectangle {
                    required property var modelData
                    objectName: "featureTile_" + modelData.tile
                    width: column.width
                    height: Math.max(60, texts.implicitHeight + 20)
                    radius: 16
                    color: tap.pressed ? AppColors.pressed : hover.hovered ? AppColors.hover : AppColors.card
                    Rectangle {
                        id: badge
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40
                        height: 40
                        radius: 12
                        color: modelData.tint
                        AppIcon {
                            anchors.centerIn: parent
                            icon: modelData.icon
                            size: 22
                            color: modelData.accent
                        }
                    }
                    Column {
                        id: texts
                        anchors.left: badge.right
                        anchors.leftMargin: 12
                        anchors.right: chevron.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            width: parent.width
                            text: L10n.Strings.tr(modelData.title)
                            font: AppTextStyle.live.bodyFont(600)
                            color: AppColors.textPrimary
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                        }
                        Text {
                            width: parent.width
                            text: L10n.Strings.tr(modelData.body)
                            font: AppTextStyle.live.footnoteFont()
                            color: AppColors.textSecondary
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                        }
                    }
                    AppIcon {
                        id: chevron
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "forward"
                        size: 16
                        color: AppColors.textTertiary
                    }
                    HoverHandler {
                        id: hover
                        cursorShape: Qt.PointingHandCursor
                    }
                    TapHandler {
                        id: tap
                        onTapped: root.prompt.closeSheet(modelData.tile)
                    }
                }
            }
            DialogAction {
                objectName: "growthLaterButton"
                width: parent.width
                label: L10n.Strings.tr("growthPromptLater")
                onTapped: root.close()
            }
        }
    }
}
