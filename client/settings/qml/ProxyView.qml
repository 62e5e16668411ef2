import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The proxy screen: TDLib's proxies and the catalog's, their speed, the auto-switch
// switch and the no-proxy row. It reports finished() and pops itself off its StackView;
// Escape goes back.
FocusScope {
    id: root
    property bool loginMode: false
    property bool guideFromLogin: false
    property bool showBack: true
    // The settings shell the screen is shown in, when it is; links go out through it.
    property Item shell: null
    property ProxyViewModel model: ProxyViewModel {}
    signal finished(var result)
    // A link to open as links in messages open (outside the settings shell).
    signal linkRequested(string url)

    objectName: "proxyView"
    focus: true

    Component.onCompleted: {
        root.model.page = root
        root.model.loginMode = root.loginMode
        root.model.start()
    }
    Keys.onEscapePressed: if (root.showBack) root.close()
    StackView.onActivated: KeyboardFocus.take(autoSwitchRow)

    function close() {
        root.finished(undefined)
        if (root.StackView.view)
            root.StackView.view.pop()
    }

    function openEdit(args) {
        const view = root.StackView.view
        if (!view)
            return
        const page = view.push(editPage, args)
        page.finished.connect(r => { if (r === true) root.model.reload(true) })
    }

    function openRescue() {
        const view = root.StackView.view
        if (!view)
            return
        const page = view.push(Qt.createComponent("NetworkRescueWizard.qml"), {})
        page.StackView.removed.connect(() => {
            if (page.succeeded && root.StackView.view)
                root.close()
        })
    }

    Connections {
        target: root.model
        function onLinkRequested(url) {
            if (root.shell)
                root.shell.linkRequested(url, root)
            else
                root.linkRequested(url)
        }
    }

    Component {
        id: editPage
        ProxyEditView {}
    }

    ChatWallpaperLayer {
        anchors.fill: parent
    }

    BusyIndicator {
        objectName: "loadingIndicator"
        visible: root.model.loading
        running: visible && WindowScene.seen
        anchors.centerIn: parent
    }

    // A small rounded label with a row's latency.
    component PingBadge: Rectangle {
        id: badge
        property string state: "idle"
        property int ms: 0
        signal pressed()
        readonly property color tone: state === "failed" ? AppTheme.unreadBadge
                                    : state === "ok" ? AppTheme.brand : AppColors.textTertiary
        visible: state !== "idle"
        width: Math.max(44, label.implicitWidth + 14)
        height: 22
        radius: 11
        color: state === "failed" ? Qt.rgba(tone.r, tone.g, tone.b, 0.12)
             : state === "ok" ? Qt.rgba(tone.r, tone.g, tone.b, 0.12) : AppColors.fill
        Text {
            id: label
            anchors.centerIn: parent
            visible: badge.state !== "pinging"
            text: badge.state === "ok" ? L10n.Strings.tr("proxyPingMs", {value1: badge.ms})
                : badge.state === "failed" ? L10n.Strings.tr("proxyPingFailed") : ""
            font: AppTextStyle.live.captionFont(600)
            color: badge.tone
            textFormat: Text.PlainText
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: badge.state === "pinging"
            running: visible && WindowScene.seen
            width: 16
            height: 16
        }
        TapHandler { onTapped: badge.pressed() }
    }

    // A selection dot: filled with a check when selected.
    component SelectionDot: Rectangle {
        property bool selected: false
        width: 22
        height: 22
        radius: 11
        color: selected ? AppTheme.brand : "transparent"
        border.width: selected ? 0 : 1.5
        border.color: AppColors.textTertiary
        Text {
            anchors.centerIn: parent
            visible: parent.selected
            text: "✓"
            color: "white"
            font: AppTextStyle.live.footnoteFont(700)
        }
    }

    Flickable {
        id: list
        objectName: "proxyList"
        visible: !root.model.loading
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {}

        Column {
            id: column
            x: (list.width - width) / 2
            y: 16
            width: UiComponents.pageColumnWidth(list.width)
            spacing: 12

            SettingsCard {
                objectName: "guideCard"
                visible: root.guideFromLogin
                width: parent.width
                Item {
                    width: parent.width
                    height: guideColumn.implicitHeight + 28
                    Column {
                        id: guideColumn
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: 12
                        Text {
                            width: parent.width
                            text: L10n.Strings.tr("proxyGuideFromLogin")
                            font: AppTextStyle.live.bodyFont()
                            color: AppColors.textPrimary
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                        }
                        Rectangle {
                            objectName: "guideRescueButton"
                            width: parent.width
                            height: 44
                            radius: 10
                            color: AppTheme.brand
                            Text {
                                anchors.centerIn: parent
                                text: L10n.Strings.tr("proxyRescueTitle")
                                font: AppTextStyle.live.bodyFont(600)
                                color: "white"
                                textFormat: Text.PlainText
                            }
                            TapHandler { onTapped: root.openRescue() }
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                        }
                    }
                }
            }

            SettingsCard {
                objectName: "promotionCard"
                visible: root.model.promotionShown
                width: parent.width
                Item {
                    objectName: "promotionRow"
                    width: parent.width
                    height: Math.max(52, promotionText.implicitHeight + 24)
                    activeFocusOnTab: true
                    Keys.onSpacePressed: root.model.openPromotion()
                    Keys.onReturnPressed: root.model.openPromotion()
                    FocusRing {}
                    Hoverable {
                        anchors.fill: parent
                        onTapped: root.model.openPromotion()
                    }
                    AppIcon {
                        id: promotionIcon
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "share"
                        size: 20
                        color: AppTheme.brand
                    }
                    // The text around the handle, which stands out in the brand colour.
                    readonly property var parts: root.model.promotionParts(
                        L10n.Strings.tr("proxyBotPromo", {value1: root.model.promotionMarker}))
                    Text {
                        id: promotionText
                        objectName: "promotionText"
                        x: 48
                        width: parent.width - x - 40
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.parts[0] + "<b><font color=\"" + AppTheme.brand + "\">" + root.model.promotionHandle
                              + "</font></b>" + parent.parts[1]
                        font: AppTextStyle.live.bodyFont()
                        color: AppColors.textPrimary
                        wrapMode: Text.Wrap
                        textFormat: Text.StyledText
                    }
                    AppIcon {
                        x: parent.width - 14 - width
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "forward"
                        size: 16
                        color: AppColors.textTertiary
                    }
                }
            }

            SettingsCard {
                width: parent.width
                SettingsSwitchRow {
                    id: autoSwitchRow
                    objectName: "autoSwitchRow"
                    label: L10n.Strings.tr("proxyAutoSwitch")
                    value: root.model.autoSwitch
                    onToggled: v => root.model.setAutoSwitchValue(v)
                }
                InsetDivider {}
                Item {
                    objectName: "noProxyRow"
                    width: parent.width
                    height: 52
                    activeFocusOnTab: true
                    Keys.onSpacePressed: root.model.disableProxy()
                    Keys.onReturnPressed: root.model.disableProxy()
                    FocusRing {}
                    Hoverable {
                        anchors.fill: parent
                        onTapped: root.model.disableProxy()
                    }
                    SelectionDot {
                        objectName: "noProxyDot"
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        selected: root.model.noProxySelected
                    }
                    Text {
                        x: 48
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.Strings.tr("proxyDisabled")
                        font: AppTextStyle.live.bodyFont()
                        color: AppColors.textPrimary
                        textFormat: Text.PlainText
                    }
                }
            }

            SettingsCard {
                objectName: "proxyCard"
                width: parent.width
                Item {
                    objectName: "catalogLoadingRow"
                    visible: root.model.catalogLoading
                    width: parent.width
                    height: visible ? 48 : 0
                    BusyIndicator {
                        x: 14
                        width: 20
                        height: 20
                        anchors.verticalCenter: parent.verticalCenter
                        running: parent.visible && WindowScene.seen
                    }
                    Text {
                        x: 48
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.Strings.tr("proxyCatalogLoading")
                        font: AppTextStyle.live.footnoteFont()
                        color: AppColors.textSecondary
                        textFormat: Text.PlainText
                    }
                }
                Item {
                    objectName: "catalogFailedRow"
                    visible: !root.model.catalogLoading && root.model.catalogFailed
                    width: parent.width
                    height: visible ? 48 : 0
                    Hoverable {
                        anchors.fill: parent
                        onTapped: root.model.retryCatalog()
                    }
                    Text {
                        x: 14
                        width: parent.width - 120
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.Strings.tr("proxyCatalogFailed")
                        font: AppTextStyle.live.footnoteFont()
                        color: AppColors.textSecondary
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                    Text {
                        x: parent.width - width - 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: "↻ " + L10n.Strings.tr("proxyCatalogRetry")
                        font: AppTextStyle.live.footnoteFont(600)
                        color: AppTheme.brand
                        textFormat: Text.PlainText
                    }
                }
                InsetDivider {
                    visible: (root.model.catalogLoading || root.model.catalogFailed) && proxyRepeater.count > 0
                }
                Text {
                    objectName: "emptyListText"
                    visible: proxyRepeater.count === 0 && !root.model.catalogLoading && !root.model.catalogFailed
                    width: parent.width
                    height: visible ? 64 : 0
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: L10n.Strings.tr("proxyEmptyList")
                    font: AppTextStyle.live.footnoteFont()
                    color: AppColors.textSecondary
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
                Repeater {
                    id: proxyRepeater
                    model: root.model.rows
                    delegate: Item {
                        id: row
                        required property string title
                        required property string subtitle
                        required property bool remote
                        required property bool selected
                        required property string pingState
                        required property real pingMs
                        required property int index
                        objectName: "proxyRow_" + index
                        width: parent ? parent.width : 320
                        height: 60
                        activeFocusOnTab: true
                        Keys.onSpacePressed: root.model.pickRow(row.index)
                        Keys.onReturnPressed: root.model.pickRow(row.index)
                        FocusRing {}
                        Hoverable {
                            anchors.fill: parent
                            onTapped: root.model.pickRow(row.index)
                        }
                        InsetDivider {
                            visible: row.index > 0
                            anchors.top: parent.top
                        }
                        SelectionDot {
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            selected: row.selected
                        }
                        Column {
                            x: 48
                            width: parent.width - x - actions.width - 24
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                width: parent.width
                                text: row.title
                                font: AppTextStyle.live.bodyFont()
                                color: AppColors.textPrimary
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                            }
                            Text {
                                width: parent.width
                                text: row.subtitle
                                font: AppTextStyle.live.captionFont()
                                color: AppColors.textSecondary
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                            }
                        }
                        Row {
                            id: actions
                            x: parent.width - width - 14
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 10
                            PingBadge {
                                anchors.verticalCenter: parent.verticalCenter
                                state: row.pingState
                                ms: row.pingMs
                                onPressed: root.model.pingRow(row.index)
                            }
                            Text {
                                objectName: "editButton"
                                visible: !row.remote
                                anchors.verticalCenter: parent.verticalCenter
                                text: "✎"
                                font: AppTextStyle.live.bodyLargeFont()
                                color: AppColors.textSecondary
                                TapHandler { onTapped: root.openEdit(root.model.editArguments(row.index)) }
                            }
                            Text {
                                objectName: "deleteButton"
                                visible: !row.remote
                                anchors.verticalCenter: parent.verticalCenter
                                text: "✕"
                                font: AppTextStyle.live.bodyLargeFont()
                                color: AppTheme.unreadBadge
                                TapHandler { onTapped: root.model.removeRow(row.index) }
                            }
                        }
                    }
                }
            }

            SettingsCard {
                width: parent.width
                Item {
                    objectName: "addProxyRow"
                    width: parent.width
                    height: 52
                    activeFocusOnTab: true
                    Keys.onSpacePressed: root.openEdit({loginMode: root.loginMode, proxyId: 0, enable: true})
                    Keys.onReturnPressed: root.openEdit({loginMode: root.loginMode, proxyId: 0, enable: true})
                    FocusRing {}
                    Hoverable {
                        anchors.fill: parent
                        onTapped: root.openEdit({loginMode: root.loginMode, proxyId: 0, enable: true})
                    }
                    Text {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: "+  " + L10n.Strings.tr("proxyAddProxy")
                        font: AppTextStyle.live.bodyFont(600)
                        color: AppTheme.brand
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }

    NavHeader {
        id: header
        title: "proxyTitle"
        autoBack: false
        onBack: root.showBack ? function() { root.close() } : null
        trailing: Text {
            objectName: "refreshButton"
            readonly property bool active: !root.model.pingingAll && !root.model.loading
            text: "↻"
            font: AppTextStyle.live.titleFont()
            color: AppTheme.brand
            opacity: root.model.pingingAll ? 0.4 : 1
            ToolTip.visible: refreshHover.hovered
            ToolTip.text: L10n.Strings.tr("proxyRefreshPing")
            TapHandler {
                enabled: parent.active
                onTapped: root.model.refresh()
            }
            HoverHandler {
                id: refreshHover
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
}
