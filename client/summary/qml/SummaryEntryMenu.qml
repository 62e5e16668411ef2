import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Summary

// The summary's entry from the conversation: for the chat's creator and administrators a
// choice between the summary now and the daily summary settings; for others the summary.
Item {
    id: root
    objectName: "summaryEntry"
    property var chatId: 0
    property string chatTitle: ""
    // The sheet opened last (tests look at it).
    property var shown: null
    // A summary sheet asks for the chat to forward to.
    signal forwardRequested(var sheet)

    SummaryEntryViewModel {
        id: entry
        chatId: root.chatId
        onChecked: canConfigureDaily => canConfigureDaily ? menu.open() : root.openSummary()
    }
    Component.onCompleted: entry.check()

    // The entry goes with the sheet it opened (its child), or with the menu dismissed.
    function present(sheet) {
        root.shown = sheet
        sheet.destroyOnClose = false
        sheet.closed.connect(root.finish)
        sheet.open()
    }
    function finish() {
        // Also called while the window itself goes, when there is nothing left to do.
        if (root)
            Qt.callLater(root.destroy)
    }
    function openSummary() {
        const sheet = summarySheet.createObject(root, {chatId: root.chatId, chatTitle: root.chatTitle})
        sheet.forwardRequested.connect(() => root.forwardRequested(sheet))
        root.present(sheet)
    }
    function openDaily() {
        root.present(dailySheet.createObject(root, {chatId: root.chatId}))
    }

    Component {
        id: summarySheet
        SummarySheet {}
    }
    Component {
        id: dailySheet
        DailySummarySheet {}
    }

    SummaryBottomSheet {
        id: menu
        objectName: "summaryEntryMenu"
        sheetHeight: rows.height + 8
        property string choice: ""
        onAboutToShow: choice = ""
        onClosed: {
            if (choice === "generate")
                root.openSummary()
            else if (choice === "schedule")
                root.openDaily()
            else
                root.finish()
        }
        Column {
            id: rows
            width: parent.width
            SettingsRow {
                objectName: "summaryMenuGenerate"
                inset: 16
                icon: "pencil"
                label: "summaryMenuGenerate"
                onTapped: {
                    menu.choice = "generate"
                    menu.close()
                }
            }
            SettingsRow {
                objectName: "summaryMenuSchedule"
                inset: 16
                icon: "clock"
                label: "summaryMenuSchedule"
                onTapped: {
                    menu.choice = "schedule"
                    menu.close()
                }
            }
        }
    }
}
