import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer

// The function panel: eight tiles in rows of five; a tile closes the panel, then acts.
Item {
    id: root
    readonly property var appIcons: ({
        "voiceCall": "phone", "videoCall": "video", "location": "pin", "file": "file",
        "richText": "pencil", "checklist": "boxChecked"
    })
    readonly property var paths: ({
        "poll": "M 5 20 L 5 11 M 10 20 L 10 5 M 15 20 L 15 9 M 20 20 L 20 14",
        "audio": "M 9 18 A 2.5 2.5 0 1 1 4 18 A 2.5 2.5 0 1 1 9 18 Z M 9 18 L 9 5 L 19 3 L 19 16 M 19 16 A 2.5 2.5 0 1 1 14 16 A 2.5 2.5 0 1 1 19 16 Z"
    })
    required property ComposerAttachments attachments

    implicitHeight: grid.implicitHeight + 24

    Grid {
        id: grid
        x: 12
        y: 12
        width: root.width - 24
        columns: 5
        rowSpacing: 14
        readonly property real tileWidth: width / columns
        Repeater {
            model: root.attachments.tiles
            delegate: Item {
                id: tile
                required property var modelData
                objectName: "composerTile_" + modelData.id
                width: grid.tileWidth
                height: 48 + 6 + label.implicitHeight
                ToolTip.visible: area.containsMouse
                ToolTip.delay: 400
                ToolTip.text: modelData.label
                FrostedSurface {
                    id: square
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 48
                    height: 48
                    radius: 14
                    showBorder: true
                }
                // The app's icon set where it has the glyph, an outline of our own otherwise.
                AppIcon {
                    anchors.centerIn: square
                    visible: root.appIcons[tile.modelData.id] !== undefined
                    icon: root.appIcons[tile.modelData.id] || "info"
                    size: 22
                    color: AppColors.textPrimary
                }
                PanelGlyph {
                    anchors.centerIn: square
                    visible: root.paths[tile.modelData.id] !== undefined
                    path: root.paths[tile.modelData.id] || ""
                    size: 22
                    color: AppColors.textPrimary
                }
                Text {
                    id: label
                    anchors.top: square.bottom
                    anchors.topMargin: 6
                    width: parent.width - 4
                    x: 2
                    horizontalAlignment: Text.AlignHCenter
                    text: tile.modelData.label
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 12
                    color: AppColors.textSecondary
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.attachments.pressTile(tile.modelData.id)
                }
            }
        }
    }
}
