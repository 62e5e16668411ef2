import QtQuick
import Vesk.App.Shell
import Vesk.Settings

// The settings as the main tab view pushes them, wired to its openers. Made from their
// address at their first opening, so the start loads none of their views.
SettingsShell {
    id: shown
    // The main tab view that pushed it, and its opener registry.
    property Item shell: null
    property OpenerRegistry openers: null
    versionText: shell ? shell.model.appVersionText() : ""
    targetsTakeHeldRoutes: true
    onTargetRequested: (route, context) => {
        const target = openers.targetNamed(shown.layout.targetName(route))
        if (target >= 0)
            openers.open(target, context, [])
    }
    onLinkRequested: (url, context) => openers.openLink(context, url)
    onReviewRequested: context => openers.open(OpenerRegistry.ReviewPrompt, context, [])
    onLogOutRequested: shell.logOutRequested()
}
