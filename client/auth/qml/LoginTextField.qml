import QtQuick
import Vesk.App
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components

// A single-line frosted field with a leading glyph; a password field hides its text
// behind bullets and has a show/hide toggle.
FrostedSurface {
    id: root
    property string icon: "person"
    property bool solidIcon: false
    property string hint
    property bool obscure: false
    property bool hidden: obscure
    property alias text: input.text
    property real fontSize: 16
    property real letterSpacing: 0
    property int inputHints: Qt.ImhNoPredictiveText
    signal edited(string text)

    implicitWidth: 240
    implicitHeight: 50
    radius: 24
    showBorder: true

    LoginGlyph {
        id: leading
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: root.icon
        solid: root.solidIcon
        size: 20
        color: AppTheme.brand
    }
    TextField {
        id: input
        anchors.left: leading.right
        anchors.leftMargin: 10
        anchors.right: toggle.visible ? toggle.left : parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        background: null
        placeholderText: root.hint
        placeholderTextColor: AppColors.textTertiary
        color: AppColors.textPrimary
        font.pixelSize: root.fontSize
        font.letterSpacing: root.letterSpacing
        selectByMouse: true
        echoMode: root.hidden ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        inputMethodHints: root.obscure ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhHiddenText)
                                       : root.inputHints
        onTextEdited: root.edited(text)
    }
    LoginGlyph {
        id: toggle
        objectName: "obscureToggle"
        visible: root.obscure
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        icon: root.hidden ? "eye" : "eyeOff"
        size: 20
        color: AppColors.textTertiary
        MouseArea {
            anchors.fill: parent
            anchors.margins: -8
            onClicked: root.hidden = !root.hidden
        }
    }
}
