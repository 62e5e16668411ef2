import QtQuick
import QtWebEngine
import QtWebChannel
import Vesk.Miniapp

// The platform web view for one mini app: its channel, the injected bridge scripts, and a
// navigation policy that keeps it on the mini app's origin.
WebEngineView {
    id: view
    required property MiniAppPageViewModel page

    objectName: "miniAppWebView"
    webChannel: channel
    webChannelWorld: WebEngineScript.ApplicationWorld
    settings.javascriptEnabled: true
    settings.javascriptCanAccessClipboard: false
    settings.localContentCanAccessFileUrls: false
    settings.localContentCanAccessRemoteUrls: false

    MiniAppChannelEndpoint {
        id: endpoint
        WebChannel.id: "VeskMiniAppBridge"
        onMessageReceived: text => view.page.bridgeMessage(text, view.url)
    }
    WebChannel {
        id: channel
        registeredObjects: [endpoint]
    }
    Connections {
        target: view.page
        function onScriptRequested(script) { view.runJavaScript(script) }
        function onReloadRequested() { view.reload() }
    }

    onLoadingChanged: info => {
        if (info.status === WebEngineView.LoadStartedStatus)
            view.page.pageStarted(info.url)
        else if (info.status === WebEngineView.LoadSucceededStatus)
            view.page.pageFinished(info.url)
        else if (info.status === WebEngineView.LoadFailedStatus)
            view.page.loadFailed(info.errorString)
        // A navigation refused after it started ends its load too.
        else if (info.status === WebEngineView.LoadStoppedStatus)
            view.page.loadFailed("stopped")
    }
    // The user's presses and keys in the page, which its links must answer.
    MiniAppInputWatcher {
        target: view
        page: view.page
    }
    onNavigationRequested: request => {
        const clicked = request.navigationType === WebEngineNavigationRequest.LinkClickedNavigation
        if (view.page.navigationRequested(request.url, request.isMainFrame, clicked) !== MiniAppPageViewModel.Allow)
            request.action = WebEngineNavigationRequest.IgnoreRequest
    }
    // New windows are never opened here: web addresses the user asked for go to the link handler.
    onNewWindowRequested: request => view.page.newWindowRequested(request.requestedUrl, request.userInitiated)
    onFullScreenRequested: request => {
        request.accept()
        view.page.pageFullScreenRequested(request.toggleOn)
    }
    onFeaturePermissionRequested: (origin, feature) => view.grantFeaturePermission(origin, feature, false)

    Component.onCompleted: {
        // The profile (kept in memory only) holds no HTTP cache, which would keep a closed
        // app's files for the rest of the run.
        view.profile.httpCacheType = WebEngineProfile.NoCache
        userScripts.collection = [
            { name: "veskChannel", sourceUrl: "qrc:///qtwebchannel/qwebchannel.js", runsOnSubFrames: false,
              injectionPoint: WebEngineScript.DocumentCreation, worldId: WebEngineScript.ApplicationWorld },
            { name: "veskRelay", sourceCode: view.page.relayScript(), runsOnSubFrames: false,
              injectionPoint: WebEngineScript.DocumentCreation, worldId: WebEngineScript.ApplicationWorld },
            { name: "veskShim", sourceCode: view.page.shimScript(), runsOnSubFrames: false,
              injectionPoint: WebEngineScript.DocumentCreation, worldId: WebEngineScript.MainWorld },
            { name: "veskProxy", sourceCode: view.page.proxyScript(), runsOnSubFrames: false,
              injectionPoint: WebEngineScript.DocumentCreation, worldId: WebEngineScript.MainWorld }
        ]
        view.page.attachWebView(true)
        view.url = view.page.url
    }
    Component.onDestruction: view.page.attachWebView(false)
}
