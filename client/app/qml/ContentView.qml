import QtQuick
import QtQuick.Templates as T
import Vesk.Components
import Vesk.App
import Vesk.Auth

// The screen for the sign-in step: the splash while sign-in starts or logs out, the
// signed-in area when the account is ready, the login screen otherwise. The login screen
// is made again for every account slot; pages it opens are pushed over it.
Item {
    id: content
    objectName: "contentView"
    property VeskAppState appState: null

    readonly property AuthManager auth: appState ? appState.auth : null
    readonly property AccountStore accountStore: appState ? appState.accountStore : null
    readonly property int step: auth ? auth.step : AuthManager.AuthInitializing
    readonly property string kind: step === AuthManager.AuthInitializing || step === AuthManager.AuthLoggingOut
                                   ? "splash" : step === AuthManager.AuthReady ? "signedIn" : "login"
    readonly property string key: kind + ":" + (accountStore ? accountStore.activeSlot : 0)

    onKeyChanged: show()
    // The splash is always the first screen: its first frame releases the launch screen.
    Component.onCompleted: {
        shownKey = "splash:" + (accountStore ? accountStore.activeSlot : 0)
        stack.push(splashPage, {}, T.StackView.Immediate)
        show()
    }

    // The key of the screen on show; notifications that leave it the same change nothing.
    property string shownKey: ""

    // The screens cross-fade: the step changed, no page was opened.
    function show() {
        if (key === shownKey)
            return
        shownKey = key
        const page = kind === "splash" ? splashPage : kind === "signedIn" ? signedInPage : loginPage
        stack.replace(null, page, {}, T.StackView.ReplaceTransition)
        // The login screen is a first screen of the start; the signed-in views report theirs
        // once the chat list has its rows.
        if (kind === "login" && Window.window)
            FirstScreen.shown(Window.window)
    }

    // Pushes a page (a component, or a view of the app module by name); onClosed gets
    // the result the page finished with, or nothing when there is no such view or it
    // went without one.
    function openPage(page, properties, onClosed) {
        const component = typeof page === "string" ? Qt.createComponent(page + ".qml") : page
        const item = component && component.status === Component.Ready ? stack.push(component, properties) : null
        if (!item) {
            console.warn("vesk: page could not be opened:", page, component ? component.errorString() : "")
            onClosed(undefined)
            return
        }
        let result = undefined
        if (item.finished)
            item.finished.connect(r => { result = r })
        item.T.StackView.removed.connect(() => onClosed(result))
    }

    // A login screen shown before the view joined its window reports itself once it has one.
    readonly property QtObject hostWindow: Window.window
    onHostWindowChanged: {
        if (kind === "login" && hostWindow)
            FirstScreen.shown(hostWindow)
    }

    PageStack {
        id: stack
        objectName: "contentStack"
        anchors.fill: parent
        // On the GUI thread: an animator started before the window first renders can be lost
        // with the scene graph and leave the stack between pages for good.
        replaceEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 240 }
        }
        replaceExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 240 }
        }
    }

    Component {
        id: splashPage
        SplashView {}
    }
    // The signed-in views load with their library on first sign-in, not before the first frame.
    Component {
        id: signedInPage
        Loader {
            objectName: "signedInLoader"
            Component.onCompleted: {
                const view = SignedInViews.load()
                if (view.toString() !== "")
                    setSource(view, {appState: content.appState})
            }
        }
    }
    Component {
        id: loginPage
        LoginView {
            model: LoginViewModel {
                auth: content.auth
                accountStore: content.accountStore
            }
            onPageRequested: (page, properties, onClosed) => content.openPage(page, properties, onClosed)
        }
    }
}
