import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The network rescue page: it runs the rescue after its first frame and closes itself
// with true after a success; closing it by hand (or Escape) gives no result.
FocusScope {
    id: root
    property NetworkRescueViewModel model: NetworkRescueViewModel {}
    // The page closed after a successful rescue.
    property bool succeeded: false
    signal finished(var result)

    objectName: "networkRescueWizard"
    focus: true

    Keys.onEscapePressed: root.close(undefined)
    StackView.onActivated: KeyboardFocus.take(root)

    function close(result) {
        root.succeeded = result === true
        root.finished(result)
        if (root.StackView.view)
            root.StackView.view.pop()
    }

    // A proxy of one's own, when there is no catalog to try.
    function openAddProxy() {
        const view = root.StackView.view
        if (view)
            view.push(Qt.createComponent("ProxyEditView.qml"), {loginMode: true, proxyId: 0, enable: true})
    }

    function openProxyList() {
        const view = root.StackView.view
        if (view)
            view.push(Qt.createComponent("ProxyView.qml"), {loginMode: true, guideFromLogin: true, showBack: true})
    }

    Connections {
        target: root.model
        function onCloseRequested(result) { root.close(result) }
    }

    // After the first frame.
    Timer {
        interval: 0
        running: true
        onTriggered: root.model.run()
    }

    ChatWallpaperLayer {
        anchors.fill: parent
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        spacing: 12

        Text {
            objectName: "statusIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.model.phase === "failed" ? "⊘" : root.model.phase === "done" ? "✓" : "🌐"
            font.pixelSize: 64
            color: root.model.phase === "failed" ? AppTheme.unreadBadge
                 : root.model.phase === "done" ? AppTheme.brand : AppColors.textSecondary
        }
        Text {
            objectName: "phaseTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.Strings.tr(root.model.titleKey)
            font: AppTextStyle.live.titleFont(600)
            color: AppColors.textPrimary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Text {
            objectName: "phaseDetail"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.Strings.tr(root.model.detailKey, root.model.detailArgs)
            font: AppTextStyle.live.bodyFont()
            color: AppColors.textSecondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.model.busy
            width: 28
            height: 28
        }
        Rectangle {
            objectName: "addProxyButton"
            visible: root.model.phase === "failed" && !root.model.catalogConfigured
            width: parent.width
            height: 44
            radius: 10
            color: AppTheme.brand
            activeFocusOnTab: true
            Keys.onReturnPressed: root.openAddProxy()
            Keys.onEnterPressed: root.openAddProxy()
            Keys.onSpacePressed: root.openAddProxy()
            onVisibleChanged: if (visible) KeyboardFocus.take(this)
            FocusRing {}
            Text {
                anchors.centerIn: parent
                text: L10n.Strings.tr("proxyAddProxy")
                font: AppTextStyle.live.bodyFont(600)
                color: "white"
                textFormat: Text.PlainText
            }
            TapHandler { onTapped: root.openAddProxy() }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
        Rectangle {
            objectName: "retryButton"
            visible: root.model.phase === "failed" && root.model.catalogConfigured
            readonly property bool active: !root.model.running
            width: parent.width
            height: 44
            radius: 10
            color: AppTheme.brand
            opacity: active ? 1 : 0.5
            activeFocusOnTab: true
            Keys.onReturnPressed: if (active) root.model.run()
            Keys.onSpacePressed: if (active) root.model.run()
            FocusRing {}
            Text {
                anchors.centerIn: parent
                text: L10n.Strings.tr("proxyRescueRetry")
                font: AppTextStyle.live.bodyFont(600)
                color: "white"
                textFormat: Text.PlainText
            }
            TapHandler {
                enabled: parent.active
                onTapped: root.model.run()
            }
        }
        Rectangle {
            objectName: "manualButton"
            visible: root.model.phase === "failed"
            width: parent.width
            height: 44
            radius: 10
            color: "transparent"
            border.width: 1
            border.color: AppTheme.brand
            activeFocusOnTab: true
            Keys.onReturnPressed: root.openProxyList()
            Keys.onSpacePressed: root.openProxyList()
            FocusRing {}
            Text {
                anchors.centerIn: parent
                text: L10n.Strings.tr("proxyRescueManual")
                font: AppTextStyle.live.bodyFont(600)
                color: AppTheme.brand
                textFormat: Text.PlainText
            }
            TapHandler { onTapped: root.openProxyList() }
        }
    }

    NavHeader {
        id: header
        title: "proxyRescueTitle"
        autoBack: false
        onBack: function() { root.close(undefined) }
    }
}
