import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// The frosted tab bar: one equal share of a 52-high row for every visible tab, the selected
// one marked and a little larger, the unread badge on Messages (pulling it off marks every
// chat read).
Item {
    id: root
    objectName: "floatingTabBar"
    // The visible tabs, each {index, labelKey, icon}.
    property var tabs: []
    property int selectedPosition: 0
    property int unreadCount: 0
    property bool embedded: false
    signal selected(int position)
    signal clearUnread()

    implicitHeight: bar.implicitHeight + (embedded ? 8 : 0)

    FrostedFloatingBar {
        id: bar
        anchors.fill: parent
        anchors.leftMargin: root.embedded ? 8 : 0
        anchors.rightMargin: root.embedded ? 8 : 0
        anchors.bottomMargin: root.embedded ? 8 : 0
        blur: root.embedded ? GlassBlur.Regular : GlassBlur.Thick
        barHeight: 52
        leftMargin: root.embedded ? 0 : 12
        rightMargin: root.embedded ? 0 : 12
        bottomMargin: root.embedded ? 0 : 8

        Row {
            id: row
            width: bar.width - bar.leftMargin - bar.rightMargin
            height: 52
            Repeater {
                model: root.tabs
                delegate: Item {
                    id: entry
                    required property var modelData
                    required property int index
                    objectName: "tabEntry" + index
                    width: row.width / Math.max(1, root.tabs.length)
                    height: 52

                    Hoverable {
                        anchors.fill: parent
                        radius: 24
                        onTapped: root.selected(entry.index)
                        TabItemLabel {
                            id: label
                            objectName: "tabItem" + entry.modelData.index
                            x: (entry.width - width) / 2
                            y: (entry.height - height) / 2
                            width: Math.min(implicitWidth, entry.width - 8)
                            selected: entry.index === root.selectedPosition
                            scale: selected ? 1.05 : 1.0
                            Behavior on scale {
                                NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
                            }
                            icon: entry.modelData.icon
                            label: L10n.Strings.tr(entry.modelData.labelKey)
                            hasBadge: entry.index === 0 && root.unreadCount >= 1
                        }
                    }
                    // Over the entry's tap area, so that it can be pulled.
                    UnreadBadge {
                        objectName: "tabBadge"
                        visible: label.hasBadge
                        count: label.hasBadge ? root.unreadCount : 0
                        clearable: true
                        // The pill's top right corner: 2 down and 4 in on the selected pill.
                        x: label.x + label.width - width + bodyWidth / 2 - (label.selected ? 10 : 6)
                        y: label.y + (label.selected ? 2 : -4)
                        onCleared: root.clearUnread()
                    }
                }
            }
        }
    }
}
