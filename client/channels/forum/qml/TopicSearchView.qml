import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Channels.Forum
import Vesk.L10n as L10n

// The search of a forum's messages: the field with its clear and cancel controls, the
// filter row (labels only) and the results, which are for reading.
Item {
    id: root
    objectName: "topicSearchView"
    property var chatId: 0
    property StackView navigator: null
    readonly property alias model: search
    // The field takes the keys once the page is in the window, so the first keys typed count.
    StackView.onActivated: KeyboardFocus.take(field)

    TopicSearchModel {
        id: search
        chatId: root.chatId
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }

    Row {
        id: searchRow
        x: 8
        y: 6
        width: root.width - 16
        height: 44
        spacing: 8
        Hoverable {
            objectName: "topicSearchBack"
            width: 36
            height: 36
            anchors.verticalCenter: parent.verticalCenter
            onTapped: if (root.navigator) root.navigator.pop()
            Text {
                anchors.centerIn: parent
                text: "\u2039"
                font.pixelSize: 28
                color: AppTheme.brand
                textFormat: Text.PlainText
            }
        }
        Rectangle {
            width: searchRow.width - 36 - cancel.width - 16
            height: 36
            radius: 18
            anchors.verticalCenter: parent.verticalCenter
            color: AppColors.fill
            Text {
                id: glass
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2315"
                font.pixelSize: 16
                color: AppColors.textSecondary
                textFormat: Text.PlainText
            }
            TextField {
                id: field
                objectName: "topicSearchField"
                anchors.left: glass.right
                anchors.leftMargin: 6
                anchors.right: clear.left
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: L10n.Strings.tr("topicChatSearch")
                background: null
                focus: true
                onTextChanged: search.query = text
                Component.onCompleted: forceActiveFocus()
            }
            Hoverable {
                id: clear
                objectName: "topicSearchClear"
                visible: field.text !== ""
                width: visible ? 30 : 0
                height: 30
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                onTapped: field.text = ""
                Text {
                    anchors.centerIn: parent
                    text: "\u2715"
                    color: AppColors.textSecondary
                    textFormat: Text.PlainText
                }
            }
        }
        Hoverable {
            id: cancel
            objectName: "topicSearchCancel"
            width: cancelText.implicitWidth + 8
            height: 36
            anchors.verticalCenter: parent.verticalCenter
            onTapped: if (root.navigator) root.navigator.pop()
            Text {
                id: cancelText
                anchors.centerIn: parent
                text: L10n.Strings.tr("countryPickerCancel")
                font: AppTextStyle.live.bodyFont()
                color: AppTheme.brand
                textFormat: Text.PlainText
            }
        }
    }

    Item {
        id: filters
        anchors.top: searchRow.bottom
        anchors.topMargin: 6
        x: 16
        width: root.width - 32
        height: 32
        Row {
            spacing: 8
            Repeater {
                model: ["topicChatSelectSection", "topicChatSelectTime"]
                delegate: Rectangle {
                    required property string modelData
                    width: pill.implicitWidth + 34
                    height: 28
                    radius: 14
                    color: "transparent"
                    border.width: 1
                    border.color: AppColors.separator
                    Text {
                        id: pill
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.Strings.tr(parent.modelData) + "  \u25BE"
                        font: AppTextStyle.live.footnoteFont()
                        color: AppColors.textPrimary
                        textFormat: Text.PlainText
                    }
                }
            }
        }
        Text {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.Strings.tr("topicChatMostRelevant") + " \u21C5"
            font: AppTextStyle.live.footnoteFont()
            color: AppColors.textSecondary
            textFormat: Text.PlainText
        }
    }

    Spinner {
        objectName: "topicSearchSpinner"
        anchors.centerIn: results
        visible: search.loading
    }

    ListView {
        id: results
        objectName: "topicSearchResults"
        anchors.top: filters.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: root.width
        clip: true
        visible: !search.loading
        model: search.results
        ScrollBar.vertical: DesktopScrollBar {}
        delegate: Item {
            id: result
            required property var modelData
            objectName: "topicSearchResult"
            width: results.width
            height: resultColumn.implicitHeight + 20
            PhotoAvatar {
                x: 16
                y: 10
                size: 36
                name: result.modelData.author
                fileId: result.modelData.avatarFileId
            }
            Column {
                id: resultColumn
                x: 62
                y: 10
                width: parent.width - 78
                spacing: 4
                Text {
                    width: parent.width
                    text: result.modelData.author
                    elide: Text.ElideRight
                    font: AppTextStyle.live.bodyFont(600)
                    color: AppColors.textPrimary
                    textFormat: Text.PlainText
                }
                Text {
                    visible: result.modelData.text !== ""
                    width: parent.width
                    text: result.modelData.text
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font: AppTextStyle.live.bodyFont()
                    color: AppColors.textPrimary
                    textFormat: Text.PlainText
                }
                Loader {
                    active: result.modelData.hasImage
                    visible: active
                    width: 160
                    height: active ? 92 : 0
                    sourceComponent: TDImage {
                        fileId: result.modelData.imageFileId
                        thumbnailId: result.modelData.imageThumbnailId
                        miniThumbnail: result.modelData.imageMiniThumb
                        borderRadius: 6
                    }
                }
                Item {
                    width: parent.width
                    height: dateLine.implicitHeight
                    Text {
                        id: dateLine
                        text: result.modelData.dateLabel
                        font: AppTextStyle.live.footnoteFont()
                        color: AppColors.textTertiary
                        textFormat: Text.PlainText
                    }
                    Text {
                        objectName: "topicSearchCounts"
                        anchors.right: parent.right
                        text: result.modelData.counts
                        font: AppTextStyle.live.footnoteFont()
                        color: AppColors.textTertiary
                        textFormat: Text.PlainText
                    }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                x: 16
                width: parent.width - 16
                height: 1
                color: AppColors.separator
            }
        }
    }
}
