import QtQuick
import Vesk.App.Shell
import Vesk.Call
import Vesk.Chat.Conversation

// The account's calls over everything in the window, and the registry's call entry: the
// conversation, the profile and chat information place calls through it.
Item {
    id: root
    objectName: "callLayer"
    required property OpenerRegistry openers
    readonly property alias manager: calls
    readonly property alias screen: callScreen

    CallManager {
        id: calls
    }

    CallScreen {
        id: callScreen
        anchors.fill: parent
        manager: calls
    }
    // The floating video lies over the whole window: it steps aside while the call shows.
    Binding {
        target: ConversationVideo
        property: "floatingCovered"
        value: callScreen.visible
    }

    // Places a call; a refusal shows as a toast over the context.
    function place(context, userId, video) {
        calls.startCall(userId, video)
        if (!calls.hasCall && calls.message.length > 0)
            callScreen.state_.toast(context || root, calls.message)
        return true
    }

    Component.onCompleted: {
        openers.setTarget(OpenerRegistry.Call, (context, userId, video) => root.place(context, userId, video))
    }
    Component.onDestruction: calls.dispose()
}
