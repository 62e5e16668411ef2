import QtQuick
import QtQuick.Controls
import Vesk.Chat.Info

// Adding members to a group or channel: the contact picker; Done adds the picked users and
// goes back once they are in.
Item {
    id: root
    objectName: "addMembersView"
    property var chatId: 0
    property StackView navigator: null
    readonly property alias model: vm

    function close() { if (root.navigator && root.navigator.depth > 1) root.navigator.pop() }

    AddMembersViewModel {
        id: vm
        chatId: root.chatId
        page: root
        onCloseRequested: root.close()
    }
    ContactPickerView {
        anchors.fill: parent
        picker: vm.picker
        navigator: root.navigator
    }
}
