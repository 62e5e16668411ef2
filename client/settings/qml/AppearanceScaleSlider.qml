import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// One size slider: a header with its icon, title and percentage, then the slider between
// a small and a large sample. Every snap reports moved() at once.
Item {
    id: root
    property string icon: ""
    property string title: ""
    property string valueText: ""
    property real value: 1
    // {from, to, step}
    property var range: ({from: 0, to: 1, step: 0.1})
    property string sampleText: "A"
    property real smallSize: 13
    property real largeSize: 24
    property bool glyphSample: false
    signal moved(real value)

    width: parent ? parent.width : 320
    height: 96

    AppIcon {
        id: headerIcon
        x: 16
        y: 14
        icon: root.icon
        size: 20
        color: AppTheme.brand
    }
    Text {
        x: headerIcon.x + headerIcon.width + 12
        anchors.verticalCenter: headerIcon.verticalCenter
        width: percent.x - x - 8
        text: L10n.Strings.tr(root.title)
        font: AppTextStyle.live.bodyFont()
        color: AppColors.textPrimary
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    Text {
        id: percent
        objectName: "sliderValue"
        x: root.width - 16 - width
        anchors.verticalCenter: headerIcon.verticalCenter
        text: root.valueText
        font: AppTextStyle.live.footnoteFont(600)
        color: AppColors.textSecondary
        textFormat: Text.PlainText
    }
    Item {
        id: small
        x: 16
        y: 50
        width: 22
        height: 36
        AppIcon {
            visible: root.glyphSample
            anchors.centerIn: parent
            icon: "image"
            size: root.smallSize
            color: AppColors.textSecondary
        }
        Text {
            visible: !root.glyphSample
            anchors.centerIn: parent
            text: root.sampleText
            font.pixelSize: root.smallSize
            color: AppColors.textSecondary
            textFormat: Text.PlainText
        }
    }
    Slider {
        id: slider
        objectName: "scaleSlider"
        x: small.x + small.width + 8
        width: large.x - x - 8
        height: 36
        anchors.verticalCenter: small.verticalCenter
        from: root.range.from
        to: root.range.to
        stepSize: root.range.step
        snapMode: Slider.SnapAlways
        value: root.value
        onMoved: root.moved(slider.value)
        background: Item {
            x: slider.leftPadding
            width: slider.availableWidth
            height: slider.height
            Rectangle {
                y: (parent.height - height) / 2
                width: parent.width
                height: 4
                radius: 2
                color: AppColors.fill
                Rectangle {
                    width: parent.width * slider.visualPosition
                    height: parent.height
                    radius: 2
                    color: AppTheme.brand
                }
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: (slider.height - height) / 2
            width: 22
            height: 22
            radius: 11
            color: "#FFFFFF"
            border.width: 0.5
            border.color: AppColors.separator
        }
    }
    Item {
        id: large
        x: root.width - 16 - width
        y: 50
        width: 28
        height: 36
        AppIcon {
            visible: root.glyphSample
            anchors.centerIn: parent
            icon: "image"
            size: root.largeSize
            color: AppColors.textPrimary
        }
        Text {
            visible: !root.glyphSample
            anchors.centerIn: parent
            text: root.sampleText
            font.pixelSize: root.largeSize
            color: AppColors.textPrimary
            textFormat: Text.PlainText
        }
    }
}
