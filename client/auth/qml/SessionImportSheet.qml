import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Auth
import Vesk.L10n as L10n

// The bottom sheet that takes a pasted session string; it answers through its state.
Popup {
    id: root
    required property SessionImportSheetState state

    objectName: "sessionImportSheet"
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    readonly property real windowWidth: parent ? parent.width : 480
    readonly property real windowHeight: parent ? parent.height : 640
    width: Math.min(560, windowWidth)
    height: Math.min(sheet.implicitHeight + 40, windowHeight - 24)
    x: (windowWidth - width) / 2
    y: windowHeight - height
    onOpened: field.forceActiveFocus()
    onClosed: root.state.dismiss()

    Connections {
        target: root.state
        function onFinished() { root.close() }
    }

    enter: Transition {
        NumberAnimation { property: "y"; from: root.windowHeight; to: root.windowHeight - root.height; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; to: root.windowHeight; duration: 180; easing.type: Easing.InCubic }
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.4)
    }

    // A pill: brand fill when primary, else glass with a brand border.
    component SheetActionButton: Rectangle {
        id: action
        property string labelKey: ""
        property bool primary: false
        property string icon: ""
        signal tapped()
        height: 44
        radius: 22
        color: primary ? AppTheme.brand : AppColors.glass
        border.width: primary ? 0 : 1
        border.color: AppTheme.brand
        Row {
            anchors.centerIn: parent
            spacing: 6
            width: Math.min(implicitWidth, action.width - 24)
            AuthGlyph {
                visible: action.icon.length > 0
                anchors.verticalCenter: parent.verticalCenter
                icon: action.icon
                size: 18
                color: action.primary ? "white" : AppTheme.brand
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.Strings.tr(action.labelKey)
                font: AppTextStyle.live.bodyFont(600)
                color: action.primary ? "white" : AppTheme.brand
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }
        TapHandler { onTapped: action.tapped() }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    background: Rectangle {
        PopupPressGuard {}
        color: AppColors.background
        radius: 24
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: Item {
        Column {
            id: sheet
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 14

            Item {
                width: parent.width
                height: 28
                Text {
                    objectName: "sheetTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 40
                    text: L10n.Strings.tr("accountBackupLoadPyrogramTitle")
                    font: AppTextStyle.live.titleFont(700)
                    color: AppColors.textPrimary
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                Hoverable {
                    objectName: "sheetClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28
                    height: 28
                    radius: 14
                    onTapped: { root.state.dismiss(); root.close() }
                    AuthGlyph { anchors.centerIn: parent; icon: "close"; size: 18; color: AppColors.textSecondary }
                }
            }
            Text {
                width: parent.width
                text: L10n.Strings.tr("accountBackupLoadPyrogramMessage")
                font: AppTextStyle.live.footnoteFont()
                color: AppColors.textSecondary
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Rectangle {
                width: parent.width
                height: Math.min(Math.max(field.implicitHeight, lineHeight * 4 + 20), lineHeight * 7 + 20)
                readonly property real lineHeight: fontMetrics.lineSpacing
                radius: 14
                color: AppColors.fill
                border.width: 1
                border.color: field.activeFocus ? AppTheme.brand : AppColors.separator
                FontMetrics { id: fontMetrics; font: field.font }
                ScrollView {
                    anchors.fill: parent
                    TextArea {
                        id: field
                        objectName: "sessionField"
                        text: root.state.text
                        onTextChanged: if (text !== root.state.text) root.state.text = text
                        placeholderText: L10n.Strings.tr("accountBackupLoadPyrogramPlaceholder")
                        placeholderTextColor: AppColors.textSecondary
                        color: AppColors.textPrimary
                        font: AppTextStyle.live.bodyFont()
                        wrapMode: TextEdit.WrapAnywhere
                        background: null
                        padding: 10
                        // A visible secret: no prediction, no history, no capitals.
                        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                        Keys.onReturnPressed: root.state.submit()
                        Keys.onEnterPressed: root.state.submit()
                    }
                }
            }
            Row {
                width: parent.width
                spacing: 10
                SheetActionButton {
                    objectName: "pasteButton"
                    width: (parent.width - 10) / 2
                    labelKey: "accountBackupLoadPyrogramPaste"
                    icon: "clipboard"
                    onTapped: root.state.paste()
                }
                SheetActionButton {
                    objectName: "confirmButton"
                    width: (parent.width - 10) / 2
                    labelKey: "accountBackupLoadPyrogramConfirm"
                    primary: true
                    onTapped: root.state.submit()
                }
            }
        }
    }
}
