import QtQuick
import Vesk.Theme
import Vesk.Components

// One toast: a thick frosted pill that slides up from a quarter of its height below its
// place and back down before it leaves.
FrostedSurface {
    objectName: "toast"
    id: root
    required property string message
    required property bool leaving
    property bool arrived: false

    blur: GlassBlur.Thick
    radius: 24
    leftPadding: 18
    rightPadding: 18
    topPadding: 11
    bottomPadding: 11
    showBorder: true
    showShadow: true
    width: Math.min(label.implicitWidth + 36, parent ? parent.width : label.implicitWidth + 36)
    height: label.implicitHeight + 22

    transform: Translate {
        y: root.arrived && !root.leaving ? 0 : root.height * 0.25
        Behavior on y {
            NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
        }
    }
    Component.onCompleted: arrived = true

    Text {
        id: label
        width: root.width - 36
        text: root.message
        font: AppTextStyle.live.calloutFont(500)
        color: AppColors.textPrimary
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
}
