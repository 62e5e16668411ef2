import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Media

// Audio search: a search field over the audio of the main chat list; a tap sends the hit into
// the open chat, or in pick-only mode hands it back.
Item {
    id: root
    objectName: "audioSearchView"
    property StackView navigator: null
    property string initialQuery: ""
    property alias pickOnly: searchModel.pickOnly
    property alias addsToPlaylist: searchModel.addsToPlaylist
    readonly property alias model: searchModel
    // The screen is done (pushed screens also leave their navigator).
    signal closed()

    function close() {
        if (navigator && navigator.currentItem === root)
            navigator.pop()
        closed()
    }

    AudioSearchModel {
        id: searchModel
        onCloseRequested: root.close()
        onToastRequested: key => MusicPlayerController.showToastOver(root, key)
    }
    Component.onCompleted: {
        searchModel.start(initialQuery)
        field.text = searchModel.query
        if (searchModel.focusField)
            Qt.callLater(() => field.forceActiveFocus())
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }

    Item {
        id: header
        width: parent.width
        height: 50
        MusicMiniButton {
            id: back
            objectName: "audioSearchBack"
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            glyph: "back"
            onClicked: root.close()
        }
        Rectangle {
            anchors.left: back.right
            anchors.leftMargin: 4
            anchors.right: local.visible ? local.left : parent.right
            anchors.rightMargin: local.visible ? 4 : 12
            anchors.verticalCenter: parent.verticalCenter
            height: 34
            radius: 17
            color: AppColors.fill
            MusicGlyph {
                id: lens
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                glyph: "search"
                size: 16
                color: AppColors.textSecondary
            }
            TextField {
                id: field
                objectName: "audioSearchField"
                anchors.left: lens.right
                anchors.leftMargin: 4
                anchors.right: clearButton.visible ? clearButton.left : parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                background: null
                placeholderText: L10n.Strings.tr("audioSearchTelegramAudioTitle")
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                color: AppColors.textPrimary
                font.pixelSize: 14
                onTextEdited: searchModel.setQuery(text)
                onAccepted: searchModel.submitQuery()
            }
            MusicMiniButton {
                id: clearButton
                objectName: "audioSearchClear"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 30; height: 30
                visible: searchModel.query.length > 0
                glyph: "close"; glyphSize: 14; glyphColor: AppColors.textSecondary
                onClicked: {
                    field.text = ""
                    searchModel.clear()
                }
            }
        }
        MusicMiniButton {
            id: local
            objectName: "audioSearchLocal"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            visible: searchModel.hasLocalPick
            glyph: "folder"
            glyphColor: AppTheme.brand
            onClicked: searchModel.pickLocal()
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 0.5
            color: AppColors.separator
        }
    }

    Item {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Spinner {
            anchors.centerIn: parent
            width: 24
            height: 24
            visible: searchModel.bodyState === "spinner"
        }
        Text {
            objectName: "audioSearchMessage"
            anchors.centerIn: parent
            visible: searchModel.bodyState === "noResults" || searchModel.bodyState === "placeholder"
            text: L10n.Strings.tr(searchModel.bodyState === "noResults" ? "audioSearchNoResults" : "audioSearchPlaceholder")
            textFormat: Text.PlainText
            color: AppColors.textSecondary
            font.pixelSize: 15
        }
        ListView {
            id: results
            objectName: "audioSearchResults"
            anchors.fill: parent
            visible: searchModel.bodyState === "results"
            clip: true
            model: searchModel
            ScrollBar.vertical: DesktopScrollBar {}
            delegate: Item {
                id: hit
                required property int index
                required property string title
                required property string secondLine
                required property string sourceTitle
                required property bool sourceKnown
                required property real sourcePhotoFileId
                required property real coverFileId
                required property bool sending
                objectName: "audioSearchRow" + index
                width: ListView.view.width
                height: 76
                Rectangle {
                    anchors.fill: parent
                    color: rowTap.pressed ? AppColors.pressed : hover.hovered ? AppColors.hover : "transparent"
                }
                HoverHandler { id: hover }
                TapHandler {
                    id: rowTap
                    enabled: !hit.sending
                    onTapped: searchModel.activate(hit.index)
                }
                Item {
                    id: coverBox
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: 48
                    height: 48
                    Rectangle {
                        anchors.fill: parent
                        visible: hit.coverFileId === 0
                        radius: 8
                        color: Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b, 0.12)
                        MusicGlyph {
                            anchors.centerIn: parent
                            glyph: "music"
                            size: 22
                            color: AppTheme.brand
                        }
                    }
                    TDImage {
                        anchors.fill: parent
                        visible: hit.coverFileId !== 0
                        fileId: hit.coverFileId
                        borderRadius: 8
                        cover: true
                        showProgress: false
                        cacheWidth: 48
                        cacheHeight: 48
                    }
                }
                Column {
                    anchors.left: coverBox.right
                    anchors.leftMargin: 12
                    anchors.right: action.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        width: parent.width
                        text: hit.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: AppColors.textPrimary
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Text {
                        width: parent.width
                        text: hit.secondLine
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: AppColors.textSecondary
                        font.pixelSize: 13
                    }
                    Row {
                        width: parent.width
                        spacing: 5
                        PhotoAvatar {
                            size: 16
                            name: hit.sourceKnown ? hit.sourceTitle : L10n.Strings.tr("audioSearchChatTab")
                            fileId: hit.sourcePhotoFileId
                        }
                        Text {
                            width: parent.width - 21
                            text: hit.sourceTitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: AppColors.textTertiary
                            font.pixelSize: 12
                        }
                    }
                }
                Item {
                    id: action
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    Spinner {
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        visible: hit.sending
                    }
                    MusicGlyph {
                        anchors.centerIn: parent
                        visible: !hit.sending
                        glyph: searchModel.pickOnly ? "add" : "play"
                        size: 20
                        color: AppTheme.brand
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    x: 74
                    width: parent.width - x
                    height: 0.5
                    color: AppColors.separator
                }
            }
        }
    }
}
