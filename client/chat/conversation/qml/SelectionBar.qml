import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Conversation

// The bottom bar of selection mode: forward, save, delete and more; disabled while nothing
// is selected. The select-up-to-here pill floats over the transcript at the visible edge.
Item {
    id: root
    required property SelectionModel selection
    // The row the transcript shows at the edge the pill points to.
    property int edgeRow: -1
    signal forwardRequested()
    signal deleteRequested()

    implicitHeight: 58
    visible: selection.active

    Rectangle {
        objectName: "selectionBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 58
        color: AppColors.bottomBar
        Rectangle {
            width: parent.width
            height: 0.5
            color: AppColors.separator
        }
        Row {
            anchors.fill: parent
            Repeater {
                model: [
                    {icon: "forward", name: "selectionForward"},
                    {icon: "bookmark", name: "selectionSave"},
                    {icon: "delete", name: "selectionDelete"},
                    {icon: "more", name: "selectionMore"}
                ]
                delegate: Item {
                    id: button
                    required property var modelData
                    required property int index
                    readonly property bool enabledNow: root.selection.count > 0
                    objectName: modelData.name
                    width: parent.width / 4
                    height: 58
                    MessageMenuGlyph {
                        anchors.centerIn: parent
                        icon: button.modelData.icon
                        size: 24
                        color: button.enabledNow ? AppColors.textPrimary : AppColors.textTertiary
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: button.enabledNow
                        onClicked: {
                            switch (button.index) {
                            case 0: root.forwardRequested(); break
                            case 1: root.selection.saveSelected(); break
                            case 2: root.deleteRequested(); break
                            default: root.selection.more()
                            }
                        }
                    }
                }
            }
        }
    }

    // Placed by the screen over the transcript.
    property Component selectToHere: Rectangle {
        objectName: "selectToHere"
        height: 36
        width: pillRow.implicitWidth + 24
        radius: 18
        // Opaque: it floats over the rows.
        color: Qt.tint(AppColors.background, AppColors.surface)
        border.width: 0.5
        border.color: AppColors.separator
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 6
            MessageMenuGlyph {
                anchors.verticalCenter: parent.verticalCenter
                icon: root.selection.edgeAtTop ? "up" : "down"
                size: 16
                color: AppColors.accent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.Strings.tr("chatSelectUntilHere")
                font: AppTextStyle.live.footnoteFont(600)
                color: AppColors.accent
                textFormat: Text.PlainText
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root.selection.selectToRow(root.edgeRow)
        }
    }
}
