import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer

// The function panel: eight tiles in rows of five; a tile closes the panel, then acts.
Item {
    id: root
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
                // A tooltip of its own: the window's shared one kept a tile's text and showed it
                // at the icon row's close button once the panel went.
                ToolTip {
                    visible: area.containsMouse && root.visible
                    delay: 400
                    text: tile.modelData.label
                }
                FrostedSurface {
                    id: square
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 48
                    height: 48
                    radius: 14
                    showBorder: true
                }
                AppIcon {
                    anchors.centerIn: square
                    icon: tile.modelData.icon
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
                    textFormat: Text.PlainText
                    text: tile.modelData.label
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: AppTextStyle.live.pixelSize(12)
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
