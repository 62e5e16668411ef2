import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Settings

// The settings: on a wide area the hub as a master list beside the chosen page, with a
// draggable divider; otherwise the hub alone, whose rows push their pages over it. Pages
// that the settings do not hold go to the shell's openers through targetRequested.
FocusScope {
    id: root
    objectName: "settingsShell"
    // The app's version text; empty until known.
    property string versionText: ""
    // A route to open at once; empty for the hub.
    property string initialRoute: ""
    // The navigator the settings are shown on.
    property StackView navigator: null
    readonly property SettingsSplitState layout: state
    readonly property bool split: state.split

    // A page of a route the settings do not hold, asked for from the context page.
    signal targetRequested(string route, Item context)
    // The shell's openers also take the routes of pages held here that have a target of
    // their own, so that entries inside and outside the settings go the same way.
    property bool targetsTakeHeldRoutes: false
    // A link or the review prompt, asked for by the about page.
    signal linkRequested(string url, Item context)
    signal reviewRequested(Item context)
    // Log Out was confirmed; the settings have closed.
    signal logOutRequested()

    focus: true

    SettingsSplitState {
        id: state
        width: root.width
        height: root.height
        onLogOutConfirmed: {
            root.close()
            root.logOutRequested()
        }
    }

    function close() {
        const view = root.StackView.view
        if (view && view.currentItem === root)
            view.pop()
    }

    // Escape: the settings' top page closes first, the hub stays; false when only the hub
    // is left.
    function closeTopPage() {
        if (root.split) {
            if (detail.depth > 1) {
                detail.pop(StackView.Immediate)
                return true
            }
            if (detail.depth === 0)
                return false
            state.select("")
            root.showInPane("", {})
            return true
        }
        if (pages.depth <= 1)
            return false
        pages.pop(StackView.Immediate)
        return true
    }

    function pageProperties(route, first) {
        // The proxy pages are not settings pages of their own kind.
        if (route === "network_rescue")
            return {}
        if (route === "proxy")
            return {showBack: !(first && root.split), shell: root}
        const properties = {shell: root}
        if (first && root.split)
            properties.showBack = false
        return properties
    }

    // Whether a route goes to the shell's openers.
    function viaTarget(route, url) {
        return url.length === 0 || (root.targetsTakeHeldRoutes && state.targetName(route).length > 0)
    }

    // A row of the hub.
    function openTop(route) {
        const url = state.pageUrl(route)
        if (root.viaTarget(route, url)) {
            root.requestedRoute = route
            root.targetRequested(route, hubPage)
            return
        }
        if (root.split) {
            if (state.select(route) || detail.depth === 0)
                root.showInPane(url, pageProperties(route, true))
        } else {
            pages.push(url, pageProperties(route, false))
        }
    }

    // A page the shell's openers give for a route the settings do not hold: in the detail
    // pane (or over the hub) when a hub row asked, else on the asking page's navigator.
    function showPage(url, context) {
        const properties = {shell: root}
        if (context !== hubPage) {
            navigatorOf(context).push(url, properties)
            return true
        }
        if (!root.split) {
            pages.push(url, properties)
            return true
        }
        properties.showBack = false
        // The row already shown keeps the pane's pages.
        if (state.select(root.requestedRoute) || detail.depth === 0)
            root.showInPane(url, properties)
        return true
    }

    // The detail pane's first page, in place of the pane's pages. While the pane moves
    // between pages the change waits for the move to end: a stack view cleared in the middle
    // of a transition keeps that transition running for good (and stays busy, deaf to
    // presses, when nothing is pushed after the clear).
    function showInPane(url, properties) {
        const change = () => {
            detail.clear(StackView.Immediate)
            if (String(url).length > 0)
                detail.push(url, properties, StackView.Immediate)
        }
        if (detail.busy)
            root.paneChange = change
        else
            change()
    }
    property var paneChange: null
    function changePaneNow() {
        if (detail.busy || !root.paneChange)
            return
        const change = root.paneChange
        root.paneChange = null
        change()
    }
    Connections {
        target: detail
        // After the stack view is done with its own ending of the move.
        function onBusyChanged() {
            if (!detail.busy && root.paneChange)
                Qt.callLater(root.changePaneNow)
        }
    }
    // The hub row whose page the shell's openers were last asked for.
    property string requestedRoute: ""

    // A route asked for by a page: pushed on the page's own navigator.
    function openFrom(page, route) {
        const url = state.pageUrl(route)
        const view = page && page.StackView.view ? page.StackView.view : (root.split ? detail : pages)
        if (root.viaTarget(route, url)) {
            root.targetRequested(route, page)
            return
        }
        view.push(url, pageProperties(route, false))
    }

    // The navigator a page opened from the context goes on.
    function navigatorOf(context) {
        if (context && context.StackView.view && context.StackView.view !== root.navigator)
            return context.StackView.view
        return root.split ? detail : pages
    }

    Component.onCompleted: {
        state.page = root
        if (root.initialRoute.length > 0)
            Qt.callLater(() => root.openTop(root.initialRoute))
    }

    SettingsHubList {
        id: hubPage
        shell: root
        split: root.split
        selectedRoute: state.selectedRoute
        versionText: root.versionText
        parent: root.split ? master : pagesHome
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        onOpen: route => root.openTop(route)
        onLogOut: state.logOut()
    }

    // The single layout: the hub, and the pages pushed over it.
    StackView {
        id: pages
        objectName: "settingsPages"
        anchors.fill: parent
        visible: !root.split
        initialItem: Item {
            id: pagesHome
        }
    }
    onSplitChanged: {
        if (pages.depth > 1)
            pages.pop(null, StackView.Immediate)
        root.showInPane("", {})
    }

    Rectangle {
        anchors.fill: parent
        visible: root.split
        color: AppColors.background
    }
    Item {
        id: master
        objectName: "settingsMaster"
        visible: root.split
        width: state.masterWidth
        height: parent.height
    }
    // The divider: a hairline in a 5-point handle.
    Item {
        id: handle
        objectName: "settingsDivider"
        visible: root.split
        x: master.width
        width: 5
        height: parent.height
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 0.5
            height: parent.height
            color: ThemeController.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)
        }
        DragHandler {
            id: drag
            target: null
            xAxis.enabled: true
            yAxis.enabled: false
            property real last: 0
            cursorShape: Qt.SplitHCursor
            onActiveChanged: last = centroid.scenePosition.x
            onCentroidChanged: {
                if (!active)
                    return
                const dx = centroid.scenePosition.x - last
                last = centroid.scenePosition.x
                state.dragBy(dx)
            }
        }
        HoverHandler {
            cursorShape: Qt.SplitHCursor
        }
    }
    Item {
        id: pane
        objectName: "settingsDetail"
        visible: root.split
        x: handle.x + handle.width
        width: Math.max(0, parent.width - x)
        height: parent.height
        ChatWallpaperLayer {
            anchors.fill: parent
            visible: detail.depth === 0
        }
        EmptyState {
            objectName: "settingsEmpty"
            anchors.fill: parent
            visible: detail.depth === 0
            icon: "more"
            message: "settingsSelectItem"
        }
        StackView {
            id: detail
            objectName: "settingsDetailPages"
            anchors.fill: parent
        }
    }
}
