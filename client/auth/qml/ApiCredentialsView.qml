import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Auth
import Vesk.L10n as L10n

// The custom API credentials page: a switch and the id and hash fields; Save in the
// header (or Enter). It reports its outcome through finished(result) and pops itself off a
// StackView it is on; Escape goes back.
FocusScope {
    id: root
    required property ApiCredentialsViewModel model
    signal finished(var result)

    objectName: "apiCredentialsView"
    focus: true

    Component.onCompleted: {
        root.model.page = root
        root.model.load()
    }
    Keys.onEscapePressed: root.model.back()
    Keys.onReturnPressed: root.model.save()
    Keys.onEnterPressed: root.model.save()
    // The switch first while it is off (the fields need it), else the id field.
    function focusFirst() { KeyboardFocus.take(root.model.enabled ? idRow.field : switchRow) }
    StackView.onActivated: focusFirst()

    Connections {
        target: root.model
        function onCloseRequested(result) {
            root.finished(result)
            if (root.StackView.view)
                root.StackView.view.pop()
        }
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
            width: 90
            anchors.verticalCenter: parent.verticalCenter
            text: fieldRow.label
            font: AppTextStyle.live.bodyFont()
            color: root.model.enabled ? AppColors.textPrimary : AppColors.textTertiary
            textFormat: Text.PlainText
        }
        TextField {
            id: input
            x: 110
            width: fieldRow.width - x - 14
            anchors.verticalCenter: parent.verticalCenter
            enabled: root.model.enabled
            activeFocusOnTab: true
            horizontalAlignment: TextInput.AlignRight
            placeholderText: fieldRow.hint
            placeholderTextColor: AppColors.textSecondary
            color: AppColors.textPrimary
            font: AppTextStyle.live.bodyFont()
            background: null
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            cursorDelegate: Rectangle {
                width: 2
                color: AppTheme.brand
                visible: input.activeFocus && input.cursorVisible
            }
        }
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

    Flickable {
        id: list
        objectName: "credentialsList"
        visible: !root.model.loading
        onVisibleChanged: if (visible && root.StackView.status === StackView.Active) root.focusFirst()
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: (list.width - width) / 2
            y: 16
            width: UiComponents.pageColumnWidth(list.width)
            spacing: 12

            SettingsCard {
                width: parent.width
                Item {
                    id: switchRow
                    objectName: "customApiRow"
                    width: parent.width
                    height: 52
                    activeFocusOnTab: true
                    Keys.onSpacePressed: root.model.enabled = !root.model.enabled
                    FocusRing {}
                    Hoverable {
                        anchors.fill: parent
                        onTapped: root.model.enabled = !root.model.enabled
                    }
                    Text {
                        x: 14
                        width: parent.width - 100
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.Strings.tr("apiCredentialsCustomClientApi")
                        font: AppTextStyle.live.bodyFont()
                        color: AppColors.textPrimary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                    }
                    Rectangle {
                        objectName: "customApiSwitch"
                        readonly property bool checked: root.model.enabled
                        x: parent.width - 14 - width
                        anchors.verticalCenter: parent.verticalCenter
                        width: 51
                        height: 31
                        radius: 15.5
                        color: checked ? AppTheme.brand : AppColors.fill
                        border.width: checked ? 0 : 0.5
                        border.color: AppColors.separator
                        Rectangle {
                            width: 27
                            height: 27
                            radius: 13.5
                            y: 2
                            x: parent.checked ? parent.width - width - 2 : 2
                            color: "white"
                            Behavior on x { NumberAnimation { duration: 150 } }
                        }
                    }
                }
            }
            SettingsCard {
                width: parent.width
                FieldRow {
                    id: idRow
                    objectName: "apiIdRow"
                    label: "api_id"
                    hint: "123456"
                    field.objectName: "apiIdField"
                    field.text: root.model.apiIdText
                    field.inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
                    field.onTextEdited: {
                        const typed = idRow.field.text
                        root.model.apiIdText = typed
                        if (idRow.field.text !== root.model.apiIdText)
                            idRow.field.text = Qt.binding(function() { return root.model.apiIdText })
                    }
                }
                InsetDivider {}
                FieldRow {
                    id: hashRow
                    objectName: "apiHashRow"
                    label: "api_hash"
                    hint: "0123456789abcdef"
                    field.objectName: "apiHashField"
                    field.text: root.model.apiHashText
                    field.onTextEdited: root.model.apiHashText = hashRow.field.text
                }
            }
            Text {
                objectName: "apiIdError"
                width: parent.width
                visible: text !== ""
                leftPadding: 4
                rightPadding: 4
                text: root.model.apiIdError
                font: AppTextStyle.live.footnoteFont()
                color: AppTheme.unreadBadge
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Text {
                width: parent.width
                leftPadding: 4
                rightPadding: 4
                text: L10n.Strings.tr("apiCredentialsDescription")
                font: AppTextStyle.live.footnoteFont()
                color: AppColors.textSecondary
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }
    }

    NavHeader {
        id: header
        title: "apiCredentialsTitle"
        onBack: function() { root.model.back() }
        trailing: Text {
            objectName: "saveButton"
            readonly property bool active: root.model.valid && !root.model.saving
            text: L10n.Strings.tr("accentColorPickerSave")
            font: AppTextStyle.live.bodyFont(600)
            color: AppTheme.brand
            opacity: active ? 1 : 0.4
            textFormat: Text.PlainText
            TapHandler {
                enabled: parent.active
                onTapped: root.model.save()
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
}
