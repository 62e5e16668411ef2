import QtQuick
import Vesk.Auth
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// The sign-in code as a row of boxes over one hidden text input. The owner gives the text
// either as `text` (bound to its state and updated from changed(text)) or through a
// `controller`; changed(text) follows every edit by the user, filtered. A length of 0 or
// less is unknown: no limit, four boxes.
Item {
    id: root
    property string text: ""
    property TextController controller: null
    property int length: 5
    property bool numeric: true
    signal changed(string text)

    // The code as shown: the controller's text when there is one.
    readonly property string code: controller ? controller.text : text
    readonly property int boxes: VerificationCodeRules.boxCount(length)
    readonly property int activeBox: VerificationCodeRules.activeBox(enabled, input.activeFocus, boxes, code.length)
    readonly property real boxWidth: VerificationCodeRules.boxWidth(width, boxes)
    readonly property string counter: VerificationCodeRules.counterText(code.length, length, boxes)
    // Gives the hidden input the keyboard focus when enabled.
    function focusInput() {
        if (root.enabled)
            input.forceActiveFocus()
    }

    implicitHeight: 58
    height: 58
    activeFocusOnTab: false

    Accessible.role: Accessible.EditableText
    Accessible.name: L10n.Strings.tr("loginVerificationCode")
    Accessible.focusable: true

    TextInput {
        id: input
        objectName: "codeTextInput"
        anchors.fill: parent
        text: root.code
        enabled: root.enabled
        color: "transparent"
        selectionColor: "transparent"
        selectedTextColor: "transparent"
        cursorVisible: false
        cursorDelegate: Item {}
        font.pixelSize: 1
        selectByMouse: false
        persistentSelection: false
        inputMethodHints: (root.numeric ? Qt.ImhDigitsOnly : Qt.ImhNone) | Qt.ImhNoPredictiveText
        onTextEdited: {
            const filtered = VerificationCodeRules.filter(text, root.numeric, root.length)
            root.edit(filtered)
            if (text !== root.code)
                text = Qt.binding(() => root.code)
        }
    }

    // Takes an edit: into the controller, or reported and kept when the owner does not.
    function edit(filtered) {
        if (filtered === root.code)
            return
        if (root.controller) {
            root.controller.text = filtered
            root.changed(filtered)
        } else {
            root.changed(filtered)
            if (root.text !== filtered)
                root.text = filtered
        }
    }

    TapHandler {
        onTapped: root.focusInput()
    }

    Row {
        objectName: "codeBoxes"
        anchors.centerIn: parent
        spacing: 8
        Repeater {
            model: root.boxes
            VerificationCodeBox {
                objectName: "codeBox" + index
                width: root.boxWidth
                character: index < root.code.length ? root.code.charAt(index) : ""
                active: index === root.activeBox
            }
        }
    }

    Text {
        objectName: "codeCounter"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: root.counter !== ""
        textFormat: Text.PlainText
        text: root.counter
        color: AppColors.textTertiary
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
}
