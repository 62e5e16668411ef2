import QtQuick
import QtQuick.Controls
import Vesk.Chat.Info
import Vesk.Contacts

// The new channel's subscribers step: the contact picker; Done adds the picked contacts,
// Skip adds nobody, and either way the channel opens.
Item {
    id: root
    objectName: "channelSubscribersView"
    required property CreateChannelViewModel channel
    property StackView navigator: null

    ContactPickerModel {
        id: pickerModel
        title: "createChannelInviteSubscribers"
        minSelected: 1
        showSkip: true
        doneLabel: "addMembersDone"
        showBack: true
        onDoneRequested: userIds => root.channel.inviteMembers(userIds)
        onSkipRequested: root.channel.openChannel()
    }

    ContactPickerView {
        anchors.fill: parent
        picker: pickerModel
        navigator: root.navigator
    }
}
