import QtQuick
import QtQuick.Controls
import Vesk.Chat.Info

// The first step of a new group: the contact picker titled for it. Next hands the picked
// contacts on; the picker stays busy until the next step closes.
Item {
    id: root
    objectName: "createGroupStartView"
    property bool showBack: true
    property StackView navigator: null
    readonly property alias picker: pickerModel
    // Next: the shell shows the last step with the picker's ticked contacts.
    signal membersPicked(ContactPickerModel picker)

    ContactPickerModel {
        id: pickerModel
        title: "createGroupStartGroupChat"
        minSelected: 1
        showSkip: false
        doneLabel: "createGroupNext"
        showBack: root.showBack
        onDoneRequested: root.membersPicked(pickerModel)
    }
    // Back from the last step makes the picker usable again.
    StackView.onActivated: if (pickerModel.submitting) pickerModel.finishSubmit()

    ContactPickerView {
        anchors.fill: parent
        picker: pickerModel
        navigator: root.navigator
    }
}
