import QtQuick
import Vesk.App
import Vesk.App.Shell
import Vesk.Chat.Conversation

// The signed-in root view: the main tab view over the app state's display settings, theme
// and unread counts; the shell's prompts start once it is made. A split video takes a pane
// beside or above it.
Item {
    id: view
    required property VeskAppState appState
    readonly property alias tabs: tabs

    VideoSplitPaneState {
        id: videoPane
        totalWidth: view.width
        totalHeight: view.height
    }
    MainTabView {
        id: tabs
        x: videoPane.mainRect.x
        y: videoPane.mainRect.y
        width: videoPane.mainRect.width
        height: videoPane.mainRect.height
        accountStore: view.appState ? view.appState.accountStore : null
        auth: view.appState ? view.appState.auth : null
        model: MainTabViewModel {
            display: view.appState ? view.appState.display : null
            theme: view.appState ? view.appState.theme : null
            unread: view.appState ? view.appState.unread : null
        }
        Component.onCompleted: model.startPrompts(tabs)
        // The settings' Log Out: the active account signs out, not awaited.
        onLogOutRequested: if (view.appState) view.appState.accountStore.startLogOutActive(view.appState.auth)
    }
    VideoSplitPane {
        anchors.fill: parent
        state: videoPane
    }
    // The account's videos end with its views.
    Component.onDestruction: ConversationVideo.endAccount()
}
