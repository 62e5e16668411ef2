import QtQuick
import Vesk.Theme
import Vesk.Components

// A frosted-glass surface: a blur of what lies behind it (the backdrop item), a
// translucent fill with a top sheen, a hairline border and a soft shadow. With reduced
// transparency it is flat, opaque and unblurred.
Item {
    id: root
    property int blur: GlassBlur.Regular
    property real radius: 0
    property real padding: 0
    property real leftPadding: padding
    property real rightPadding: padding
    property real topPadding: padding
    property real bottomPadding: padding
    property bool showBorder: false
    property bool showShadow: false
    property var fillColor: null
    property var tintColor: null
    // The item whose pixels are blurred behind the surface (usually the wallpaper).
    property Item backdrop: null
    default property alias content: holder.data

    readonly property bool reduced: ThemeController.reduceTransparency
    readonly property real sigma: FrostedStyle.sigma(blur, reduced)
    readonly property bool blurring: sigma > 0 && backdrop !== null && !WindowScene.cheapEffects
    // Without a blur behind, a translucent fill would show what lies below sharp through the
    // content, so the surface is drawn flat and opaque instead.
    readonly property bool flat: reduced || !blurring

    implicitWidth: holder.childrenRect.width + leftPadding + rightPadding
    implicitHeight: holder.childrenRect.height + topPadding + bottomPadding

    SoftShadow {
        anchors.fill: parent
        visible: root.showShadow
        radius: root.radius
        color: FrostedStyle.opacity(AppColors.shadow, 0.18)
        offsetY: 10
        blur: 28
    }

    // Made only while blurring: software drawing (no shaders, or a software OpenGL rasterizer)
    // gets the flat fill.
    Loader {
        anchors.fill: parent
        active: root.blurring
        sourceComponent: Item {
            ShaderEffectSource {
                id: behind
                visible: false
                live: true
                sourceItem: root.backdrop
                sourceRect: root.mapToItem(root.backdrop, 0, 0, root.width, root.height)
            }
            FrostedBlur {
                anchors.fill: parent
                source: behind
                sigma: root.sigma
                radius: root.radius
            }
        }
    }

    Rectangle {
        objectName: "frostedFill"
        anchors.fill: parent
        radius: root.radius
        antialiasing: true
        border.width: root.showBorder ? 0.5 : 0
        border.color: AppColors.glassBorder
        gradient: Gradient {
            GradientStop {
                position: 0
                color: FrostedStyle.gradientTop(root.blur, root.fillColor, root.tintColor, root.flat, AppColors.dark)
            }
            GradientStop {
                position: 0.45
                color: FrostedStyle.gradientMiddle(root.blur, root.fillColor, root.tintColor, root.flat, AppColors.dark)
            }
            GradientStop {
                position: 1
                color: FrostedStyle.gradientBottom(root.blur, root.fillColor, root.tintColor, root.flat, AppColors.dark)
            }
        }
    }

    Item {
        id: holder
        anchors.fill: parent
        anchors.leftMargin: root.leftPadding
        anchors.rightMargin: root.rightPadding
        anchors.topMargin: root.topPadding
        anchors.bottomMargin: root.bottomPadding
    }
}
