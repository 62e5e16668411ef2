import QtQuick
import QtQuick.Shapes
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Conversation

// The message action menu over the window: a dimmed scrim, the reaction area and the grid
// of actions next to the message. Escape or a tap on the scrim closes it; the arrow keys
// move between the actions and Enter or Space chooses one.
Item {
    id: root
    required property MessageMenuController controller
    property real topInset: 0
    property real bottomInset: 0
    property int currentIndex: 0

    anchors.fill: parent
    visible: controller.isOpen
    focus: visible
    onVisibleChanged: {
        currentIndex = 0
        if (visible)
            forceActiveFocus()
    }

    readonly property var actions: controller.actions
    readonly property int perRow: controller.actionsPerRow
    readonly property real blockTop: controller.isOpen ? controller.blockTop(height, topInset, bottomInset) : 0
    readonly property bool expanded: controller.reactions.expanded
    // Cells widen to their longest label on one line, as far as the window leaves room.
    readonly property real cellWidth: Math.max(58, Math.min(labelMeasure.implicitWidth + 8,
                                                            (width - 44) / Math.max(1, perRow)))
    // Where that is too narrow, labels take two lines, glyph and label moved up to keep the cell.
    readonly property bool twoLineLabels: labelMeasure.implicitWidth + 8 > cellWidth

    Keys.onEscapePressed: controller.dismiss()
    Keys.onLeftPressed: currentIndex = Math.max(0, currentIndex - 1)
    Keys.onRightPressed: currentIndex = Math.min(actions.length - 1, currentIndex + 1)
    Keys.onUpPressed: currentIndex = Math.max(0, currentIndex - perRow)
    Keys.onDownPressed: currentIndex = Math.min(actions.length - 1, currentIndex + perRow)
    Keys.onReturnPressed: choose(currentIndex)
    Keys.onEnterPressed: choose(currentIndex)
    Keys.onSpacePressed: choose(currentIndex)

    function choose(index) {
        if (!expanded && index >= 0 && index < actions.length)
            controller.perform(actions[index].action)
    }

    Rectangle {
        objectName: "messageMenuScrim"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.25)
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onPressed: root.controller.dismiss()
        }
    }

    Column {
        id: labelMeasure
        visible: false
        Repeater {
            model: root.actions
            Text {
                required property var modelData
                text: modelData.label
                font.pixelSize: 11
                textFormat: Text.PlainText
            }
        }
    }

    Loader {
        id: reactionArea
        active: root.controller.showsReactions
        x: (root.width - width) / 2
        y: root.blockTop
        width: item ? item.implicitWidth : 0
        height: item ? item.implicitHeight : 0
        sourceComponent: root.expanded ? pickerComponent : barComponent
    }
    Component {
        id: barComponent
        ReactionBar {
            model: root.controller.reactions
            onChosen: emoji => root.controller.react(emoji)
        }
    }
    Component {
        id: pickerComponent
        ReactionPicker {
            model: root.controller.reactions
            onChosen: emoji => root.controller.react(emoji)
            onCustomChosen: id => root.controller.reactCustom(id)
        }
    }

    FrostedSurface {
        id: menuSurface
        objectName: "messageMenu"
        visible: !root.expanded
        blur: GlassBlur.Thick
        radius: 28
        showBorder: true
        showShadow: true
        width: root.perRow * root.cellWidth + 20
        height: rows.implicitHeight + 24
        x: (root.width - width) / 2
        y: root.blockTop + (reactionArea.active ? reactionArea.height + 8 : 0)

        Column {
            id: rows
            x: 10
            y: 12
            spacing: 0
            Repeater {
                model: Math.ceil(root.actions.length / Math.max(1, root.perRow))
                delegate: Column {
                    id: rowItem
                    required property int index
                    Item {
                        visible: rowItem.index > 0
                        width: root.perRow * root.cellWidth
                        height: visible ? 16.5 : 0
                        Rectangle {
                            y: 8
                            width: parent.width
                            height: 0.5
                            color: AppColors.separator
                            opacity: 0.45
                        }
                    }
                    Row {
                        Repeater {
                            model: root.actions.slice(rowItem.index * root.perRow, (rowItem.index + 1) * root.perRow)
                            delegate: Item {
                                id: cell
                                required property var modelData
                                required property int index
                                readonly property int flatIndex: rowItem.index * root.perRow + index
                                readonly property color tint: modelData.destructive ? "#FF6961" : AppColors.textPrimary
                                objectName: "menuAction_" + modelData.icon
                                width: root.cellWidth
                                height: 58
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.margins: 2
                                    radius: 12
                                    color: cellHover.hovered ? AppColors.hover : "transparent"
                                    border.width: root.currentIndex === cell.flatIndex && root.activeFocus ? 1.5 : 0
                                    border.color: AppColors.accent
                                }
                                HoverHandler {
                                    id: cellHover
                                }
                                MessageMenuGlyph {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    y: root.twoLineLabels ? 5 : 8
                                    icon: cell.modelData.icon
                                    color: cell.tint
                                    size: 22
                                }
                                Text {
                                    objectName: "menuActionLabel"
                                    y: root.twoLineLabels ? 31 : 36
                                    x: 2
                                    width: parent.width - 4
                                    horizontalAlignment: Text.AlignHCenter
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    text: cell.modelData.label
                                    font.pixelSize: 11
                                    lineHeight: 1.1
                                    color: cell.tint
                                    textFormat: Text.PlainText
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: root.choose(cell.flatIndex)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
