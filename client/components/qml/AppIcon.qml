import QtQuick
import QtQuick.Window
import Vesk.Theme
import Vesk.Components

// One glyph of the app's outline icon set on a 24-unit grid: "back", "forward", "search",
// "info", "chat", "close", "download", and the message glyphs "eye", "pencil", "clock", "check",
// "alert", "reply", "more", and the bubble glyphs "jump", "share", "play", "comment",
// "file", "pin", "phone", "video", "boxChecked", "box", and the composer's "mic", "image",
// "camera", "sticker", "smile", "plus", "poll", "music", and chat information's "lock",
// "qr", "minus", the image editor's "crop", "rotate", "undo", "obscure", "textTool", and the
// call's "micOff", "screen", "window", "globe" for languages, and the forum's "heart" and
// "gear". Each glyph is drawn once per colour and size in device pixels and shared by every
// icon showing it.
Item {
    id: root
    property string icon: "info"
    property real size: 24
    property color color: AppColors.textPrimary

    implicitWidth: size
    implicitHeight: size

    Image {
        objectName: "iconImage"
        anchors.fill: parent
        source: SharedImages.iconUrl(root.icon, root.color, Math.max(root.width, root.height), Screen.devicePixelRatio)
        smooth: true
    }
}
