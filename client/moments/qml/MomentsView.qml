import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Moments
import Vesk.L10n as L10n

// The Moments tab's first screen: the channel feed with its unread hint, the stories, and
// music and videos across all chats. Each entry asks its owner to open the target (in the
// detail pane of the split layout, else as a page).
Rectangle {
    id: root
    objectName: "momentsHub"
    // The owner shows targets beside the hub (the split layout's detail pane).
    property bool inPane: false
    property StackView navigator: null
    readonly property alias model: hub
    signal openFeed()
    signal openStories()
    signal openMusic()
    signal openVideos()

    color: inPane ? "transparent" : AppColors.background

    MomentsHubModel {
        id: hub
    }
    Component.onCompleted: hub.start()

    NavHeader {
        id: header
        z: 2
        width: root.width
        title: "tabMoments"
        autoBack: false
    }

    Flickable {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        contentHeight: cards.height + 16
        clip: true
        Column {
            id: cards
            x: 12
            y: 8
            width: parent.width - 24
            spacing: 8
            FrostedCard {
                width: parent.width
                height: firstCard.height + 8
                Column {
                    id: firstCard
                    y: 4
                    width: parent.width
                    MomentsMenuRow {
                        objectName: "momentsFeedRow"
                        width: parent.width
                        icon: "chat"
                        iconColor: "#FFBE00"
                        title: L10n.Strings.tr("tabMoments")
                        trailing: hub.hintText !== "" ? activity : null
                        onTapped: root.openFeed()
                    }
                    InsetDivider {
                        width: parent.width
                        indent: 52
                    }
                    MomentsMenuRow {
                        objectName: "momentsStoriesRow"
                        width: parent.width
                        icon: "camera"
                        iconColor: "#FFBE00"
                        title: L10n.Strings.tr("momentsStories")
                        onTapped: root.openStories()
                    }
                }
            }
            FrostedCard {
                width: parent.width
                height: secondCard.height + 8
                Column {
                    id: secondCard
                    y: 4
                    width: parent.width
                    MomentsMenuRow {
                        objectName: "momentsMusicRow"
                        width: parent.width
                        icon: "music"
                        iconColor: "#FF8A2A"
                        title: L10n.Strings.tr("profileDetailMusic")
                        onTapped: root.openMusic()
                    }
                    InsetDivider {
                        width: parent.width
                        indent: 52
                    }
                    MomentsMenuRow {
                        objectName: "momentsVideosRow"
                        width: parent.width
                        icon: "video"
                        iconColor: "#7B61FF"
                        title: L10n.Strings.tg("sharedMediaVideos")
                        onTapped: root.openVideos()
                    }
                }
            }
        }
    }

    // The feed row's hint: the count and up to two overlapping channel avatars. Where the
    // row is too narrow for both, the count shows whole and the avatars give way.
    Component {
        id: activity
        Item {
            id: hint
            readonly property real avatarsWidth: hub.hintAvatars.length > 1 ? 48 : 30
            readonly property bool roomForAvatars: width >= Math.ceil(hintMetrics.advanceWidth) + 6 + avatarsWidth
            TextMetrics {
                id: hintMetrics
                text: hintText.text
                font: hintText.font
            }
            Text {
                id: hintText
                objectName: "momentsHintText"
                anchors.left: parent.left
                anchors.right: avatars.left
                anchors.rightMargin: hint.roomForAvatars ? 6 : 0
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                textFormat: Text.PlainText
                text: hub.hintText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                color: AppColors.textSecondary
            }
            Item {
                id: avatars
                objectName: "momentsHintAvatars"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: hint.roomForAvatars
                width: visible ? hint.avatarsWidth : 0
                height: 30
                Repeater {
                    model: hub.hintAvatars
                    delegate: Rectangle {
                        required property int index
                        required property var modelData
                        x: index * 18
                        z: index
                        width: 30
                        height: 30
                        radius: 9
                        color: AppColors.background
                        PhotoAvatar {
                            anchors.centerIn: parent
                            size: 27
                            rounded: true
                            name: modelData.name
                            fileId: modelData.fileId
                            miniThumbnail: modelData.miniThumbnail
                        }
                    }
                }
            }
        }
    }
}
