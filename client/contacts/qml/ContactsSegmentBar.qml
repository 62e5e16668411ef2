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
        id: strip
        anchors.fill: parent
        // Each segment is as wide as its label plus an even share of what is left, so a
        // long label is not cut while short ones have room to spare; too narrow, all shrink.
        readonly property real naturalTotal: {
            let total = 0
            for (let i = 0; i < segments.count; ++i) {
                const segment = segments.itemAt(i)
                if (segment)
                    total += segment.naturalWidth
            }
            return total
        }
        readonly property real spare: segments.count > 0 ? (width - naturalTotal) / segments.count : 0
        Repeater {
            id: segments
            model: ["contactsFriends", "chatInfoGroupChat", "tabChannels", "chatsSearchBots"]
            delegate: DesktopClickable {
                required property int index
                required property string modelData
                readonly property bool current: index === root.segment
                readonly property real naturalWidth: Math.ceil(metrics.advanceWidth) + 12
                objectName: "contactsSegment" + index
                width: strip.spare >= 0 ? naturalWidth + strip.spare
                                        : naturalWidth * strip.width / Math.max(1, strip.naturalTotal)
                height: root.height
                onTapped: root.selected(index)
                // Measured in the current weight, so that choosing a segment moves nothing.
                TextMetrics {
                    id: metrics
                    text: label.text
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                Text {
                    id: label
                    objectName: "contactsSegmentLabel"
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: -2
                    width: parent.width - 8
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 10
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
