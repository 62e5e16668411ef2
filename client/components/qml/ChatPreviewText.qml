import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// One preview line of a chat-list row: a draft or sender prefix, then the text with
// line breaks as blanks; a leading badge key shows as its red text.
Text {
    id: root
    property string sender: ""
    property string messageText: ""
    property bool isDraft: false

    readonly property bool badge: UiComponents.previewIsBadge(messageText) && !isDraft
    readonly property string prefix: isDraft ? L10n.Strings.tr("commonUiDraftBadge") + " "
                                             : (sender.length > 0 ? sender + ": " : "")
    readonly property color prefixColor: isDraft ? AppTheme.tagRed : AppColors.textSecondary
    readonly property color bodyColor: badge ? AppTheme.tagRed : AppColors.textSecondary
    readonly property string body: UiComponents.previewBody(messageText)

    function escaped(s) {
        return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    textFormat: Text.StyledText
    text: "<font color=\"" + prefixColor + "\">" + escaped(prefix) + "</font>"
        + "<font color=\"" + bodyColor + "\">" + escaped(body) + "</font>"
    font.pixelSize: 13
    elide: Text.ElideRight
    maximumLineCount: 1
    wrapMode: Text.NoWrap
}
