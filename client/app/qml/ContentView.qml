import QtQuick
import QtQuick.Controls
import Vesk.App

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
    Component.onCompleted: show()

    function show() {
        const page = kind === "splash" ? splashPage : kind === "signedIn" ? signedInPage : loginPage
        if (stack.depth === 0)
            stack.push(page)
        else
            stack.replace(null, page)
    }

    // Pushes a view of the app module by name; onClosed gets the page's result, or
    // nothing when there is no such view.
    function openPage(name, properties, onClosed) {
        const component = Qt.createComponent(name + ".qml")
        const page = component.status === Component.Ready ? stack.push(component, properties) : null
        if (!page) {
            onClosed(undefined)
            return
        }
        page.StackView.removed.connect(() => onClosed(page.result))
    }

    // The launch screen goes after the first frame, whichever page that frame shows.
    readonly property QtObject hostWindow: Window.window
    onHostWindowChanged: LaunchScreen.releaseAfterFrame(hostWindow)

    StackView {
        id: stack
        objectName: "contentStack"
        anchors.fill: parent
    }

    Component {
        id: splashPage
        SplashView {}
    }
    Component {
        id: signedInPage
        Item {
            objectName: "signedInArea"
        }
    }
    Component {
        id: loginPage
        LoginView {
            model: LoginViewModel {
                auth: content.auth
                accountStore: content.accountStore
            }
            onPageRequested: (name, properties, onClosed) => content.openPage(name, properties, onClosed)
        }
    }
}
