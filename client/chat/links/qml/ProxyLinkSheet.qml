import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Links

// A shared proxy: its type, server and port, a latency test on request, and add or cancel.
Popup {
    id: root
    required property ProxyLinkSheetState state
    readonly property color red: "#FF3B30"

    objectName: "proxyLinkSheet"
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    background: PopupPressGuard {}
    anchors.centerIn: Overlay.overlay
    width: Math.min(340, (parent ? parent.width : 340) - 96)
    height: Math.min(surface.implicitHeight, (parent ? parent.height : surface.implicitHeight) - 48)
    onClosed: root.state.dismiss()

    Overlay.modal: Rectangle {
        color: AppColors.barrier
    }

    // A 24-unit outline glyph.
    component Glyph: Shape {
        id: glyph
        property string path: ""
        property color tint: AppColors.textPrimary
        property real size: 14
        width: size
        height: size
        ShapePath {
            strokeColor: glyph.tint
            strokeWidth: 2.2 * glyph.size / 24
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            scale: Qt.size(glyph.size / 24, glyph.size / 24)
            PathSvg { path: glyph.path }
        }
    }

    component SheetButton: Rectangle {
        id: button
        property string label: ""
        property bool primary: false
        signal tapped()
        height: 40
        radius: 14
        color: primary ? AppTheme.brand : (AppColors.dark ? Qt.lighter(AppColors.card, 1.35) : AppColors.fill)
        Text {
            anchors.centerIn: parent
            width: parent.width - 16
            textFormat: Text.PlainText
            text: button.label
            font: AppTextStyle.live.bodyFont(600)
            color: button.primary ? "white" : AppColors.textPrimary
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        TapHandler { onTapped: button.tapped() }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    contentItem: FrostedSurface {
        id: surface
        blur: GlassBlur.Thick
        radius: 28
        topPadding: 22
        leftPadding: 20
        rightPadding: 20
        bottomPadding: 16
        showBorder: true
        showShadow: true
        implicitHeight: column.implicitHeight + 38

        Column {
            id: column
            width: parent.width

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 48
                height: 48
                radius: 24
                gradient: Gradient {
                    GradientStop { position: 0; color: AppTheme.brandGradientTop }
                    GradientStop { position: 1; color: AppTheme.brandGradientBottom }
                }
                Glyph {
                    anchors.centerIn: parent
                    size: 24
                    tint: "white"
                    path: "M 12 3 L 19 6 L 19 11 C 19 15.5 16 19 12 21 C 8 19 5 15.5 5 11 L 5 6 Z M 9 12 L 11 14 L 15 10"
                }
            }
            Item { width: 1; height: 12 }
            Text {
                objectName: "sheetTitle"
                width: parent.width
                text: root.state.title
                font: AppTextStyle.live.titleFont(700)
                color: AppColors.textPrimary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Item { width: 1; height: 6 }
            Text {
                width: parent.width
                text: root.state.prompt
                font: AppTextStyle.live.footnoteFont()
                lineHeight: 1.3
                color: AppColors.textSecondary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Item { width: 1; height: 16 }

            Rectangle {
                objectName: "detailsCard"
                width: parent.width
                height: details.implicitHeight + 24
                radius: 16
                color: AppColors.card
                border.width: 1
                border.color: AppColors.separator

                Column {
                    id: details
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 6

                    Rectangle {
                        width: typeText.implicitWidth + 14
                        height: typeText.implicitHeight + 4
                        radius: height / 2
                        color: Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b, 0.12)
                        Text {
                            id: typeText
                            objectName: "typePill"
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: root.state.typeLabel
                            font: AppTextStyle.live.captionFont(700)
                            color: AppTheme.brand
                        }
                    }
                    Text {
                        objectName: "serverLine"
                        width: parent.width
                        height: implicitHeight
                        text: root.state.serverLine
                        font: AppTextStyle.live.bodyLargeFont(700)
                        color: AppColors.textPrimary
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                    }
                    Item {
                        width: parent.width
                        height: Math.max(chip.height, status.implicitHeight)

                        Row {
                            anchors.left: parent.left
                            anchors.right: chip.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6

                            Item {
                                width: 14
                                height: 14
                                anchors.verticalCenter: parent.verticalCenter
                                BusyIndicator {
                                    anchors.centerIn: parent
                                    width: 18
                                    height: 18
                                    padding: 0
                                    visible: root.state.outcome === ProxyLinkSheetState.Pinging
                                    running: visible && WindowScene.seen
                                    palette.dark: AppTheme.brand
                                }
                                Glyph {
                                    visible: root.state.outcome !== ProxyLinkSheetState.Pinging
                                    tint: root.state.outcome === ProxyLinkSheetState.Success ? AppTheme.brand
                                        : root.state.outcome === ProxyLinkSheetState.Failure ? root.red
                                        : AppColors.textSecondary
                                    path: root.state.outcome === ProxyLinkSheetState.Success
                                        ? "M 12 2 A 10 10 0 1 1 11.99 2 Z M 7.5 12.5 L 10.5 15.5 L 16.5 9"
                                        : root.state.outcome === ProxyLinkSheetState.Failure
                                        ? "M 12 2 A 10 10 0 1 1 11.99 2 Z M 8.5 8.5 L 15.5 15.5 M 15.5 8.5 L 8.5 15.5"
                                        : "M 12 2 A 10 10 0 1 1 11.99 2 Z M 12 11 L 12 17 M 12 7 L 12 7.5"
                                }
                            }
                            Text {
                                id: status
                                objectName: "statusText"
                                width: parent.width - 20
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.state.statusText
                                font: AppTextStyle.live.footnoteFont(
                                    root.state.outcome === ProxyLinkSheetState.Success ? 600 : 0)
                                color: root.state.outcome === ProxyLinkSheetState.Failure ? root.red : AppColors.textSecondary
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                textFormat: Text.PlainText
                            }
                        }
                        Rectangle {
                            id: chip
                            objectName: "pingChip"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: chipText.implicitWidth + 20
                            height: chipText.implicitHeight + 8
                            radius: height / 2
                            color: Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b,
                                           root.state.pinging ? 0.08 : 0.12)
                            Text {
                                id: chipText
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: root.state.pingLabel
                                font: AppTextStyle.live.footnoteFont(700)
                                color: AppTheme.brand
                                opacity: root.state.pinging ? 0.45 : 1
                            }
                            TapHandler {
                                enabled: !root.state.pinging
                                onTapped: root.state.runPing()
                            }
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                        }
                    }
                }
            }
            Item { width: 1; height: 16 }
            Row {
                width: parent.width
                spacing: 8
                SheetButton {
                    objectName: "cancelButton"
                    width: (parent.width - 8) / 2
                    label: root.state.cancelLabel
                    onTapped: { root.state.choose(0); root.close() }
                }
                SheetButton {
                    objectName: "addButton"
                    width: (parent.width - 8) / 2
                    label: root.state.addLabel
                    primary: true
                    onTapped: { root.state.choose(1); root.close() }
                }
            }
        }
    }
}
