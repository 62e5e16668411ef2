import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// The four segments of the contacts tab, each with its brand-coloured indicator.
FrostedBar {
    id: root
    property int segment: 0
    signal selected(int index)
    height: 50
    borderWidth: 0.5
    borderColor: FrostedStyle.opacity(AppColors.glassBorder, 0.35)

    Row {
        anchors.fill: parent
        Repeater {
            model: ["contactsFriends", "chatInfoGroupChat", "tabChannels", "chatsSearchBots"]
            delegate: DesktopClickable {
                required property int index
                required property string modelData
                readonly property bool current: index === root.segment
                objectName: "contactsSegment" + index
                width: root.width / 4
                height: root.height
                onTapped: root.selected(index)
                Text {
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: -2
                    width: parent.width - 8
                    horizontalAlignment: Text.AlignHCenter
                    text: L10n.Strings.tg(modelData)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    font.weight: current ? Font.DemiBold : Font.Medium
                    color: current ? AppColors.textPrimary : AppColors.textSecondary
                }
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 3
                    height: 4
                    radius: 2
                    color: AppTheme.brand
                    width: current ? 44 : 0
                    Behavior on width {
                        NumberAnimation { duration: 180 }
                    }
                }
            }
        }
    }
}
