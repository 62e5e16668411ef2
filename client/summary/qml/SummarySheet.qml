import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Summary

// The summary sheet of one chat: the range chips, the summary, and copy, forward and share;
// the setup notice leads to the summary settings and runs again when they close.
SummaryBottomSheet {
    id: root
    objectName: "summarySheet"
    property var chatId: 0
    property string chatTitle: ""
    readonly property SummarySheetViewModel model: sheetModel
    // Forward asks the window for the chat to send the summary to; its pick goes to
    // model.forwardTo.
    signal forwardRequested()
    // Made for one showing: destroyed once closed.
    property bool destroyOnClose: true

    sheetHeight: column.height
    onOpened: sheetModel.start()
    onClosed: if (root.destroyOnClose) root.destroy()

    SummarySheetViewModel {
        id: sheetModel
        chatId: root.chatId
        chatTitle: root.chatTitle
        page: root.contentItem
    }

    Column {
        id: column
        x: 16
        width: parent.width - 32
        spacing: 14
        Column {
            width: parent.width
            spacing: 2
            Text {
                text: L10n.Strings.tr("summarySheetTitle")
                font: AppTextStyle.live.titleFont()
                color: AppColors.textPrimary
                textFormat: Text.PlainText
            }
            Text {
                visible: sheetModel.chatTitle.length > 0
                width: parent.width
                text: sheetModel.chatTitle
                font: AppTextStyle.live.footnoteFont()
                color: AppColors.textSecondary
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
        Row {
            id: chips
            width: parent.width
            spacing: 8
            Repeater {
                model: sheetModel.rangeLabels
                delegate: Rectangle {
                    id: chip
                    required property string modelData
                    required property int index
                    readonly property bool selected: sheetModel.range === index
                    objectName: "rangeChip" + index
                    width: (chips.width - 16) / 3
                    height: 36
                    radius: 18
                    color: selected ? FrostedStyle.opacity(AppTheme.brand, 0.15) : AppColors.surface
                    border.width: 1
                    border.color: selected ? AppTheme.brand : AppColors.separator
                    Behavior on color { ColorAnimation { duration: 160 } }
                    Text {
                        anchors.centerIn: parent
                        text: chip.modelData
                        font: AppTextStyle.live.footnoteFont(chip.selected ? 600 : 400)
                        color: chip.selected ? AppTheme.brand : AppColors.textPrimary
                        textFormat: Text.PlainText
                    }
                    TapHandler {
                        enabled: !sheetModel.loading
                        onTapped: sheetModel.selectRange(chip.index)
                    }
                }
            }
        }
        Flickable {
            id: body
            width: parent.width
            height: Math.min(bodyColumn.height, Math.max(120, root.windowHeight * 0.85 - 22 - 190))
            contentHeight: bodyColumn.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: DesktopScrollBar {}
            Column {
                id: bodyColumn
                width: body.width
                spacing: 10
                Row {
                    visible: sheetModel.loading
                    spacing: 10
                    BusyIndicator {
                        width: 28
                        height: 28
                        running: sheetModel.loading
                    }
                    Text {
                        objectName: "summaryGenerating"
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.Strings.tr("summaryGenerating")
                        font: AppTextStyle.live.bodyFont()
                        color: AppColors.textSecondary
                        textFormat: Text.PlainText
                    }
                }
                Column {
                    objectName: "summarySetupNotice"
                    visible: !sheetModel.loading && sheetModel.error === "not_configured"
                    width: parent.width
                    spacing: 6
                    Text {
                        width: parent.width
                        text: L10n.Strings.tr("summaryNeedSetup")
                        font: AppTextStyle.live.bodyFont(600)
                        color: AppColors.textPrimary
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                    // The hint names the default address: without one it says nothing useful.
                    Text {
                        visible: sheetModel.defaultBaseUrl !== ""
                        width: parent.width
                        text: L10n.Strings.tr("summarySetupHint")
                        font: AppTextStyle.live.footnoteFont()
                        color: AppColors.textSecondary
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                    Text {
                        objectName: "summaryDefaultBaseUrl"
                        visible: text !== ""
                        width: parent.width
                        text: sheetModel.defaultBaseUrl
                        font.family: "monospace"
                        font.pixelSize: 13
                        color: AppColors.textSecondary
                        wrapMode: Text.WrapAnywhere
                        textFormat: Text.PlainText
                    }
                }
                Text {
                    objectName: "summarySparseNote"
                    visible: sheetModel.hasResult && sheetModel.error === "" && sheetModel.sparse
                    width: parent.width
                    text: L10n.Strings.tr("summarySparseRange")
                    font: AppTextStyle.live.footnoteFont()
                    color: AppColors.textSecondary
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
                SummaryCard {
                    objectName: "summaryCard"
                    visible: sheetModel.hasResult && sheetModel.error === ""
                    width: parent.width
                    title: sheetModel.resultTitle
                    bullets: sheetModel.bullets
                    todo: sheetModel.todoText
                    chatTitle: sheetModel.chatTitle
                    rangeLabel: sheetModel.rangeLabels[sheetModel.range]
                }
                Text {
                    objectName: "summaryError"
                    visible: !sheetModel.loading && sheetModel.error !== "" && sheetModel.error !== "not_configured"
                    width: parent.width
                    text: sheetModel.errorText
                    font: AppTextStyle.live.bodyFont()
                    color: AppColors.textPrimary
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }
        }
        // The actions.
        SummaryButton {
            objectName: "summaryOpenSettings"
            visible: !sheetModel.loading && sheetModel.error === "not_configured"
            width: parent.width
            filled: true
            text: L10n.Strings.tr("summaryOpenSettings")
            onClicked: settingsPage.open()
        }
        Column {
            visible: sheetModel.hasResult && sheetModel.error === ""
            width: parent.width
            spacing: 6
            Row {
                id: resultActions
                width: parent.width
                spacing: 8
                SummaryButton {
                    objectName: "summaryCopy"
                    width: (resultActions.width - 16) / 3
                    text: L10n.Strings.tr("summaryCopy")
                    onClicked: sheetModel.copy()
                }
                SummaryButton {
                    objectName: "summaryForward"
                    width: (resultActions.width - 16) / 3
                    text: L10n.Strings.tr("messageActionForward")
                    onClicked: root.forwardRequested()
                }
                SummaryButton {
                    objectName: "summaryShareImage"
                    width: (resultActions.width - 16) / 3
                    filled: true
                    busy: sheetModel.sharing
                    enabled: !sheetModel.sharing
                    text: L10n.Strings.tr("summaryShareImage")
                    onClicked: sheetModel.shareImage()
                }
            }
            SummaryButton {
                objectName: "summaryRefresh"
                width: parent.width
                plain: true
                text: L10n.Strings.tr("summaryRetry")
                onClicked: sheetModel.refresh()
            }
        }
        Row {
            id: otherActions
            visible: !(sheetModel.hasResult && sheetModel.error === "") && sheetModel.error !== "not_configured"
            width: parent.width
            spacing: 8
            SummaryButton {
                objectName: "summaryRetry"
                width: (otherActions.width - 8) / 2
                enabled: !sheetModel.loading
                text: L10n.Strings.tr("summaryRetry")
                onClicked: sheetModel.refresh()
            }
            SummaryButton {
                objectName: sheetModel.error !== "" && sheetModel.error !== "empty" ? "summaryOpenSettingsAfterError" : "summaryDone"
                width: (otherActions.width - 8) / 2
                filled: true
                text: sheetModel.error !== "" && sheetModel.error !== "empty" ? L10n.Strings.tr("summaryOpenSettings")
                                                                              : L10n.Strings.tr("proxyRescueClose")
                onClicked: sheetModel.error !== "" && sheetModel.error !== "empty" ? settingsPage.open() : root.close()
            }
        }
        Item {
            width: 1
            height: 4
        }
    }

    // The summary settings over the whole window; a new run when they close.
    SummarySettingsPopup {
        id: settingsPage
        onClosed: sheetModel.settingsClosed()
    }
}
