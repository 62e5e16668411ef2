import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// A one-line frosted text field with a leading icon. The owner gives the text either as
// `text` (bound to its state and updated from changed(text)) or through a `controller`;
// changed(text) follows every edit by the user. With obscure set it is a password field:
// hidden at first, with a show/hide toggle, and the input method is told not to learn or
// suggest from it. An ObscuringController as controller draws the bullets.
FrostedSurface {
    id: root
    property string icon: "person"
    property string hint: ""
    property string text: ""
    property TextController controller: null
    property bool obscure: false
    signal changed(string text)

    // The text as shown: the controller's text when there is one.
    readonly property string value: controller ? controller.text : text

    // Whether the text is hidden now: taken from obscure when made, then only the toggle
    // changes it.
    property bool textHidden: obscure
    readonly property bool obscuringController: controller !== null && controller instanceof ObscuringController
    readonly property alias input: field

    Component.onCompleted: textHidden = obscure // keeps the first value

    blur: GlassBlur.Regular
    radius: 24
    height: 50
    implicitWidth: 320
    implicitHeight: 50
    leftPadding: 16
    rightPadding: 16

    Binding {
        target: root.controller
        property: "revealed"
        value: !root.textHidden
        when: root.obscuringController
    }

    FieldIcon {
        id: leading
        objectName: "inputFieldIcon"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        icon: root.icon
        size: 20
        color: AppTheme.brand
    }

    TextInput {
        id: field
        objectName: "inputFieldText"
        anchors.left: leading.right
        anchors.leftMargin: 10
        anchors.right: toggle.visible ? toggle.left : parent.right
        anchors.rightMargin: toggle.visible ? 10 : 0
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        text: root.value
        font.pixelSize: 16
        color: AppColors.textPrimary
        selectionColor: FrostedStyle.opacity(AppTheme.brand, 0.3)
        selectedTextColor: AppColors.textPrimary
        selectByMouse: true
        focus: true
        activeFocusOnTab: true
        echoMode: (root.obscuringController ? !root.controller.revealed : root.textHidden)
                  ? TextInput.Password : TextInput.Normal
        passwordCharacter: "\u2022"
        passwordMaskDelay: 0
        inputMethodHints: root.obscure ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText) : Qt.ImhNoPredictiveText
        cursorDelegate: Rectangle {
            width: 1
            color: AppTheme.brand
            visible: field.cursorVisible && cursorBlink.on
        }
        CursorBlink {
            id: cursorBlink
            focused: field.activeFocus
            windowActive: field.WindowScene.active
        }
        onCursorPositionChanged: cursorBlink.restart()
        onTextChanged: cursorBlink.restart()
        onTextEdited: {
            if (root.controller) {
                root.controller.text = text
                root.changed(text)
            } else {
                const edited = text
                root.changed(edited)
                if (root.text !== edited)
                    root.text = edited
            }
        }

        Text {
            objectName: "inputFieldHint"
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            visible: field.text.length === 0
            textFormat: Text.PlainText
            text: L10n.Strings.tr(root.hint)
            font: field.font
            // Readable against the field in both themes.
            color: AppColors.textSecondary
            elide: Text.ElideRight
        }
    }

    FieldIcon {
        id: toggle
        objectName: "inputFieldToggle"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: root.obscure
        icon: root.textHidden ? "eyeOff" : "eye"
        size: 20
        color: AppColors.textTertiary

        TapHandler {
            onTapped: root.textHidden = !root.textHidden
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
