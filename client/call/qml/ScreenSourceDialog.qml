import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// Picks a display or a window to share; closes with the pick, or with none on cancel.
Popup {
    id: root
    objectName: "screenSourceDialog"
    property var displays: []
    property var windows: []
    signal picked(var source)

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)
    // As tall as its list, at most 480.
    height: Math.min(480, parent ? parent.height - 32 : 480, 22 + title.height + 12 + list.contentHeight + 8 + 44 + 16)
    padding: 0
    background: PopupPressGuard {}
    onClosed: root.destroy()

    Overlay.modal: Rectangle {
        color: AppColors.barrier
    }

    contentItem: Rectangle {
        // Opaque over the call's moving picture.
        radius: 28
        color: AppColors.dark ? "#1C1C1E" : "#FFFFFF"
        border.color: AppColors.separator
        border.width: 1
        Text {
            id: title
            x: 24
            y: 22
            width: parent.width - 48
            text: L10n.Strings.tr("callSelectScreenSource")
            font: AppTextStyle.live.titleFont()
            color: AppColors.textPrimary
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        ListView {
            id: list
            objectName: "screenSourceList"
            anchors.top: title.bottom
            anchors.topMargin: 12
            anchors.bottom: cancel.top
            anchors.bottomMargin: 8
            width: parent.width
            clip: true
            model: {
                const rows = []
                if (root.displays.length > 0) {
                    rows.push({section: "callScreenShareDisplays"})
                    for (const source of root.displays)
                        rows.push({source: source})
                }
                if (root.windows.length > 0) {
                    rows.push({section: "callScreenShareWindows"})
                    for (const source of root.windows)
                        rows.push({source: source})
                }
                return rows
            }
            ScrollBar.vertical: DesktopScrollBar {
                visible: list.contentHeight > list.height
            }
            delegate: Loader {
                required property var modelData
                width: ListView.view.width
                sourceComponent: modelData.section ? sectionTitle : sourceTile
                property var row: modelData
            }
        }
        Component {
            id: sectionTitle
            Item {
                objectName: "screenSourceSection"
                readonly property string key: parent ? parent.row.section : ""
                height: 36
                Text {
                    x: 24
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 6
                    text: L10n.Strings.tr(parent.key)
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: AppColors.textSecondary
                    textFormat: Text.PlainText
                }
            }
        }
        Component {
            id: sourceTile
            Rectangle {
                objectName: "screenSourceTile"
                readonly property var source: parent ? parent.row.source : null
                height: Math.max(48, name.implicitHeight + 20)
                color: tileArea.containsMouse ? AppColors.hover : "transparent"
                AppIcon {
                    id: glyph
                    x: 24
                    anchors.verticalCenter: parent.verticalCenter
                    icon: parent.source && parent.source.isDisplay ? "screen" : "window"
                    size: 22
                    color: AppColors.textSecondary
                }
                Text {
                    id: name
                    anchors.left: glyph.right
                    anchors.leftMargin: 14
                    anchors.right: parent.right
                    anchors.rightMargin: 24
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.source ? (parent.source.name || parent.source.id) : ""
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    font: AppTextStyle.live.bodyFont()
                    color: AppColors.textPrimary
                    textFormat: Text.PlainText
                }
                MouseArea {
                    id: tileArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        const source = parent.source
                        root.close()
                        root.picked(source)
                    }
                }
            }
        }
        DialogAction {
            id: cancel
            objectName: "screenSourceCancel"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            width: 120
            label: L10n.Strings.tr("countryPickerCancel")
            onTapped: root.close()
        }
    }
}
