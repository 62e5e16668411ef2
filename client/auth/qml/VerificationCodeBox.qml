import QtQuick
import Vesk.Theme
import Vesk.Components

// One box of the verification code: the character typed there, and the brand look while
// the next character goes into it.
Item {
    id: box
    property string character: ""
    property bool active: false

    height: 54

    SoftShadow {
        anchors.fill: parent
        radius: 16
        blur: 10
        offsetY: 4
        color: FrostedStyle.opacity(AppTheme.brand, 0.16)
        opacity: box.active ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
    }

    Rectangle {
        objectName: "codeBoxFill"
        anchors.fill: parent
        radius: 16
        antialiasing: true
        color: box.active ? FrostedStyle.overlay(FrostedStyle.opacity(AppTheme.brand, 0.12), AppColors.glass)
                          : AppColors.glass
        border.width: box.active ? 1.8 : 0.5
        border.color: box.active ? AppTheme.brand : AppColors.glassBorder
        Behavior on color { ColorAnimation { duration: 160; easing.type: Easing.OutCubic } }
        Behavior on border.width { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
        Behavior on border.color { ColorAnimation { duration: 160; easing.type: Easing.OutCubic } }
    }

    Text {
        objectName: "codeBoxCharacter"
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: box.character
        color: AppColors.textPrimary
        font.pixelSize: 24
        font.weight: 700
        lineHeight: 1
    }
}
