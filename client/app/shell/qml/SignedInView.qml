import QtQuick
import Vesk.App
import Vesk.App.Shell

// The signed-in root view: the main tab view over the app state's display settings, theme
// and unread counts; the shell's prompts start once it is made.
MainTabView {
    id: view
    required property VeskAppState appState
    accountStore: appState ? appState.accountStore : null
    auth: appState ? appState.auth : null

    model: MainTabViewModel {
        display: view.appState ? view.appState.display : null
        theme: view.appState ? view.appState.theme : null
        unread: view.appState ? view.appState.unread : null
    }
    Component.onCompleted: model.startPrompts(view)
    // The settings' Log Out: the active account signs out, not awaited.
    onLogOutRequested: if (view.appState) view.appState.accountStore.startLogOutActive(view.appState.auth)
}
