import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Summary

// The daily summary of one chat: the switch and the send time; the settings first when the
// summary service is not set up.
SummaryBottomSheet {
    id: root
    objectName: "dailySummarySheet"
    property var chatId: 0
    readonly property DailySummarySettingsViewModel model: daily
    property bool destroyOnClose: true

    sheetHeight: column.height
    onClosed: if (root.destroyOnClose) root.destroy()

    DailySummarySettingsViewModel {
        id: daily
        chatId: root.chatId
        page: root.contentItem
        onNeedsSetup: settingsPage.open()
    }

    Column {
        id: column
        x: 16
        width: parent.width - 32
        spacing: 12
        Text {
            text: L10n.Strings.tr("dailySummarySection")
            font: AppTextStyle.live.titleFont()
            color: AppColors.textPrimary
            textFormat: Text.PlainText
        }
        SettingsCard {
            width: parent.width
            SettingsSwitchRow {
                objectName: "dailySummarySwitch"
                height: 56
                inset: 16
                label: "dailySummaryEnable"
                value: daily.enabled
                onToggled: v => daily.setEnabled(v)
            }
            InsetDivider {
                visible: daily.enabled
                indent: 16
            }
            SettingsRow {
                objectName: "dailySummaryTimeRow"
                visible: daily.enabled
                height: visible ? 52 : 0
                inset: 16
                label: "dailySummarySendTime"
                detail: daily.timeText
                showChevron: true
                onTapped: timePicker.open()
            }
        }
        Text {
            width: parent.width
            text: L10n.Strings.tr("dailySummaryHint")
            font: AppTextStyle.live.captionFont()
            color: AppColors.textSecondary
            wrapMode: Text.Wrap
            lineHeight: 1.3
            textFormat: Text.PlainText
        }
        Item {
            width: 1
            height: 8
        }
    }

    SummarySettingsPopup {
        id: settingsPage
        onClosed: daily.setupClosed()
    }

    // Hours and minutes on two wheels.
    Popup {
        id: timePicker
        objectName: "dailySummaryTimePicker"
        parent: Overlay.overlay
        modal: true
        anchors.centerIn: parent
        padding: 16
        onAboutToShow: {
            hours.currentIndex = daily.hour
            minutes.currentIndex = daily.minute
        }
        background: Rectangle {
            PopupPressGuard {}
            radius: 16
            color: AppColors.dark ? "#1C1C1E" : "#F9F9FB"
        }
        contentItem: Column {
            spacing: 12
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                Tumbler {
                    id: hours
                    objectName: "hourTumbler"
                    model: 24
                    width: 64
                    height: 160
                    delegate: Text {
                        required property int index
                        text: (index < 10 ? "0" : "") + index
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font: AppTextStyle.live.bodyLargeFont()
                        color: AppColors.textPrimary
                        textFormat: Text.PlainText
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: ":"
                    font: AppTextStyle.live.bodyLargeFont()
                    color: AppColors.textPrimary
                    textFormat: Text.PlainText
                }
                Tumbler {
                    id: minutes
                    objectName: "minuteTumbler"
                    model: 60
                    width: 64
                    height: 160
                    delegate: Text {
                        required property int index
                        text: (index < 10 ? "0" : "") + index
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font: AppTextStyle.live.bodyLargeFont()
                        color: AppColors.textPrimary
                        textFormat: Text.PlainText
                    }
                }
            }
            SummaryButton {
                objectName: "dailySummaryTimeDone"
                width: 160
                anchors.horizontalCenter: parent.horizontalCenter
                filled: true
                text: L10n.Strings.tr("proxyRescueClose")
                onClicked: {
                    timePicker.close()
                    daily.setSendTime(hours.currentIndex, minutes.currentIndex)
                }
            }
        }
    }
}
