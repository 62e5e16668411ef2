import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Settings
import Vesk.L10n as L10n

// The add and edit form of one proxy. Save in the header (or Enter); finished(true) after
// a successful save, and the page pops itself off its StackView. Escape goes back.
FocusScope {
    id: root
    property bool loginMode: false
    property int proxyId: 0
    property var config: ({})
    property bool enable: true
    property ProxyEditViewModel model: ProxyEditViewModel {}
    signal finished(var result)

    objectName: "proxyEditView"
    focus: true

    Component.onCompleted: {
        root.model.page = root
        root.model.loginMode = root.loginMode
        root.model.proxyId = root.proxyId
        root.model.enable = root.enable
        root.model.setConfigMap(root.config || {})
    }
    Keys.onEscapePressed: root.close(undefined)
    Keys.onReturnPressed: root.model.save()
    Keys.onEnterPressed: root.model.save()
    StackView.onActivated: KeyboardFocus.take(serverRow.field)

    function close(result) {
        root.finished(result)
        if (root.StackView.view)
            root.StackView.view.pop()
    }

    Connections {
        target: root.model
        function onCloseRequested(result) { root.close(result) }
    }

    // A labelled one-line field row.
    component FieldRow: Item {
        id: fieldRow
        property string label: ""
        property string hint: ""
        property alias field: input
        width: parent ? parent.width : 320
        height: 52
        Text {
            x: 14
            width: 100
            anchors.verticalCenter: parent.verticalCenter
            text: fieldRow.label
            font: AppTextStyle.live.bodyFont()
            color: AppColors.textPrimary
            textFormat: Text.PlainText
        }
        TextField {
            id: input
            focus: true
            activeFocusOnTab: true
            x: 120
            width: fieldRow.width - x - 14
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: TextInput.AlignRight
            placeholderText: fieldRow.hint
            placeholderTextColor: AppColors.textSecondary
            color: AppColors.textPrimary
            font: AppTextStyle.live.bodyFont()
            background: null
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        }
    }

    ChatWallpaperLayer {
        anchors.fill: parent
    }

    Flickable {
        id: list
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            y: 16
            x: (list.width - width) / 2
            width: UiComponents.pageColumnWidth(list.width)
            spacing: 12

            Rectangle {
                objectName: "typeSelector"
                width: parent.width
                height: 36
                radius: 10
                color: AppColors.fill
                Row {
                    anchors.fill: parent
                    anchors.margins: 2
                    Repeater {
                        model: [{label: "SOCKS5", type: "socks5"}, {label: "HTTP", type: "http"},
                                {label: "MTProto", type: "mtproto"}]
                        delegate: Rectangle {
                            required property var modelData
                            readonly property bool chosen: root.model.type === modelData.type
                            objectName: "typeSegment_" + modelData.type
                            width: (parent.width) / 3
                            height: parent.height
                            radius: 8
                            color: chosen ? AppColors.surface : "transparent"
                            Text {
                                anchors.centerIn: parent
                                text: parent.modelData.label
                                font: AppTextStyle.live.footnoteFont(parent.chosen ? 600 : 400)
                                color: AppColors.textPrimary
                                textFormat: Text.PlainText
                            }
                            TapHandler { onTapped: root.model.type = parent.modelData.type }
                        }
                    }
                }
            }

            SettingsCard {
                width: parent.width
                FieldRow {
                    id: serverRow
                    label: L10n.Strings.tr("proxyServer")
                    hint: L10n.Strings.tr("proxyHostOrIp")
                    field.objectName: "serverField"
                    field.text: root.model.server
                    field.onTextEdited: root.model.server = field.text
                }
                InsetDivider {}
                FieldRow {
                    id: portRow
                    label: L10n.Strings.tr("proxyPort")
                    hint: "0-65535"
                    field.objectName: "portField"
                    field.text: root.model.portText
                    field.inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
                    field.onTextEdited: {
                        root.model.portText = portRow.field.text
                        if (portRow.field.text !== root.model.portText)
                            portRow.field.text = Qt.binding(function() { return root.model.portText })
                    }
                }
            }

            // Why the server or the port cannot be used; a pasted link can fill the form.
            Row {
                width: parent.width
                visible: fieldError.text !== ""
                spacing: 10
                Text {
                    id: fieldError
                    objectName: "fieldError"
                    width: parent.width - (useLink.visible ? useLink.width + 10 : 0)
                    leftPadding: 4
                    anchors.verticalCenter: parent.verticalCenter
                    text: [root.model.serverError, root.model.portError].filter(t => t !== "").join("\n")
                    font: AppTextStyle.live.footnoteFont()
                    color: AppTheme.unreadBadge
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
                TonalButton {
                    id: useLink
                    objectName: "useLinkButton"
                    visible: root.model.serverLinkUsable
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.Strings.tr("proxyUseLink")
                    onClicked: root.model.applyServerLink()
                }
            }

            SettingsCard {
                width: parent.width
                visible: root.model.type === "mtproto"
                FieldRow {
                    label: L10n.Strings.tr("proxySecret")
                    hint: "secret"
                    field.objectName: "secretField"
                    field.text: root.model.secret
                    field.onTextEdited: root.model.secret = field.text
                }
            }

            SettingsCard {
                width: parent.width
                visible: root.model.type !== "mtproto"
                FieldRow {
                    label: L10n.Strings.tr("editProfileUsername")
                    hint: L10n.Strings.tr("proxyOptional")
                    field.objectName: "usernameField"
                    field.text: root.model.username
                    field.onTextEdited: root.model.username = field.text
                }
                InsetDivider {}
                FieldRow {
                    label: L10n.Strings.tr("proxyPassword")
                    hint: L10n.Strings.tr("proxyOptional")
                    field.objectName: "passwordField"
                    field.text: root.model.password
                    field.echoMode: TextInput.Password
                    field.passwordCharacter: "•"
                    field.onTextEdited: root.model.password = field.text
                }
            }
        }
    }

    NavHeader {
        id: header
        title: root.model.isEdit ? "proxyEditProxy" : "proxyAddProxy"
        autoBack: false
        onBack: function() { root.close(undefined) }
        trailing: Text {
            objectName: "saveButton"
            readonly property bool active: root.model.valid && !root.model.saving
            text: L10n.Strings.tr("accentColorPickerSave")
            font: AppTextStyle.live.bodyFont(600)
            color: AppTheme.brand
            opacity: root.model.valid ? 1 : 0.4
            textFormat: Text.PlainText
            TapHandler {
                enabled: parent.active
                onTapped: root.model.save()
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
}
