import QtQuick
import Vesk.Theme
import Vesk.Components

// A full-width header bar of frosted glass at the regular level, with an optional
// bottom border.
Item {
    id: root
    property Item backdrop: null
    property real borderWidth: 0
    property color borderColor: "transparent"
    default property alias content: holder.data

    readonly property bool reduced: ThemeController.reduceTransparency
    readonly property real sigma: FrostedStyle.barSigma(reduced)
    readonly property bool blurring: sigma > 0 && backdrop !== null && !WindowScene.cheapEffects
    // Opaque where nothing is blurred behind it.
    readonly property bool flat: reduced || !blurring

    clip: true

    // Made only while blurring: software drawing (no shaders, or a software OpenGL rasterizer)
    // gets the flat fill.
    Loader {
        anchors.fill: parent
        active: root.blurring
        sourceComponent: Item {
            ShaderEffectSource {
                id: behind
                visible: false
                sourceItem: root.backdrop
                sourceRect: root.mapToItem(root.backdrop, 0, 0, root.width, root.height)
            }
            FrostedBlur {
                anchors.fill: parent
                source: behind
                sigma: root.sigma
            }
        }
    }
    Rectangle {
        objectName: "barFill"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: FrostedStyle.barTop(root.flat, AppColors.dark) }
            GradientStop { position: 0.45; color: FrostedStyle.barMiddle(root.flat, AppColors.dark) }
            GradientStop { position: 1; color: FrostedStyle.barMiddle(root.flat, AppColors.dark) }
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: root.borderWidth
        visible: root.borderWidth > 0
        color: root.borderColor
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
