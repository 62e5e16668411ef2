import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer
import Vesk.L10n as L10n

// The editor card of one table of the rich text composer: title, row and column buttons,
// and the grid of plain-text cells (the header row tinted).
FrostedCard {
    id: root
    required property RichTableDraft table
    required property int number
    signal removeRequested()

    readonly property color violet: "#7C3AED"
    implicitHeight: titleRow.height + gridArea.height + 20
    radius: 16

    Row {
        id: titleRow
        x: 12
        y: 8
        width: root.width - 24
        height: 34
        spacing: 4

        Text {
            objectName: "tableTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - buttons.width - 4
            textFormat: Text.PlainText
            text: "▦  " + L10n.Strings.tr("richTextComposerInsertTable") + " " + root.number
            font.pixelSize: AppTextStyle.live.pixelSize(14)
            font.weight: Font.DemiBold
            color: AppColors.textPrimary
            elide: Text.ElideRight
        }

        Row {
            id: buttons
            spacing: 2
            Repeater {
                model: [
                    { name: "tableAddRow", glyph: "M 4 6 L 20 6 M 4 12 L 20 12 M 12 15 L 12 21 M 9 18 L 15 18", key: "richTextComposerAddRow", enabled: true, action: () => root.table.addRow() },
                    { name: "tableAddColumn", glyph: "M 6 4 L 6 20 M 12 4 L 12 20 M 15 12 L 21 12 M 18 9 L 18 15", key: "richTextComposerAddColumn", enabled: root.table.canAddColumn, action: () => root.table.addColumn() },
                    { name: "tableRemoveRow", glyph: "M 4 6 L 20 6 M 4 12 L 20 12 M 9 18 L 15 18", key: "richTextComposerRemoveRow", enabled: root.table.canRemoveRow, action: () => root.table.removeRow() },
                    { name: "tableRemoveColumn", glyph: "M 6 4 L 6 20 M 12 4 L 12 20 M 15 12 L 21 12", key: "richTextComposerRemoveColumn", enabled: root.table.canRemoveColumn, action: () => root.table.removeColumn() },
                    { name: "tableRemove", glyph: "M 5 7 L 19 7 M 10 7 L 10 4 L 14 4 L 14 7 M 7 7 L 8 20 L 16 20 L 17 7", key: "richTextComposerRemoveTable", enabled: true, action: () => root.removeRequested(), danger: true }
                ]
                delegate: Item {
                    id: mini
                    required property var modelData
                    objectName: modelData.name
                    readonly property bool active: modelData.enabled
                    width: 32
                    height: 32
                    ToolTip.visible: hover.hovered
                    ToolTip.text: L10n.Strings.tr(modelData.key)
                    HoverHandler { id: hover }
                    PanelGlyph {
                        anchors.centerIn: parent
                        size: 17
                        path: mini.modelData.glyph
                        color: mini.modelData.danger ? "#FF5A52"
                             : mini.active ? AppColors.textPrimary
                             : Qt.rgba(AppColors.textTertiary.r, AppColors.textTertiary.g, AppColors.textTertiary.b, 0.48)
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: mini.active
                        onClicked: mini.modelData.action()
                    }
                }
            }
        }
    }

    Flickable {
        id: gridArea
        x: 12
        y: titleRow.y + titleRow.height + 4
        width: root.width - 24
        height: Math.min(grid.height, Math.max(102, Math.min(root.table.rowCount * 42 + 18, 260)))
        contentWidth: grid.width
        contentHeight: grid.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.horizontal: ScrollBar {}
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: grid
            Repeater {
                model: root.table.rows
                delegate: Row {
                    id: line
                    required property var modelData
                    required property int index
                    Repeater {
                        model: line.modelData
                        delegate: Rectangle {
                            id: cellBox
                            required property string modelData
                            required property int index
                            width: 132
                            height: 42
                            color: line.index === 0 ? Qt.rgba(0.486, 0.227, 0.929, 0.12) : AppColors.surface
                            Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: AppColors.separator }
                            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppColors.separator }
                            Rectangle { visible: cellBox.index === 0; width: 1; height: parent.height; color: AppColors.separator }
                            Rectangle { visible: line.index === 0; width: parent.width; height: 1; color: AppColors.separator }
                            TextInput {
                                objectName: "tableCell"
                                anchors.fill: parent
                                anchors.leftMargin: 8
                                anchors.rightMargin: 8
                                verticalAlignment: TextInput.AlignVCenter
                                clip: true
                                text: cellBox.modelData
                                font.pixelSize: AppTextStyle.live.pixelSize(14)
                                font.weight: line.index === 0 ? Font.DemiBold : Font.Normal
                                color: AppColors.textPrimary
                                selectByMouse: true
                                onTextEdited: root.table.setCell(line.index, cellBox.index, text)
                                onAccepted: nextItemInFocusChain(true).forceActiveFocus()
                                // Tab goes from cell to cell, along the row, then to the next row.
                                activeFocusOnTab: true
                                Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                                Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                            }
                        }
                    }
                }
            }
        }
    }
}
