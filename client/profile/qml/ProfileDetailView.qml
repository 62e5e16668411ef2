import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Media
import Vesk.Profile

// The profile page of one user or bot: the cover and identity card, the mini-app button,
// the photo strip, the tools and info cards, and the bottom bar. The model does the work;
// the page binds and hands the entries to its opener through its signals. The music row
// plays in the page's own player, or opens the pick-only audio search on its navigator.
Item {
    id: root
    objectName: "profileDetailView"
    // What the opener hands over.
    property var userId: 0
    property string name: ""
    property bool showBack: true
    property StackView navigator: null
    readonly property alias model: vm

    signal openChat(var chatId, string title)
    signal openSearch(var chatId, string title)
    signal startCall(var userId, bool video)
    signal openMiniApp(var botUserId, var chatId, string title)
    signal openPhotos(var fileIds, int index)
    function close() { if (root.navigator && root.navigator.depth > 1) root.navigator.pop() }
    // The audio search picks the music row's track; closing it without a pick changes nothing.
    function openMusicSearch(query) {
        if (!root.navigator)
            return
        const page = root.navigator.push(musicSearchPage, {initialQuery: query, pickOnly: true,
                                                           navigator: root.navigator})
        if (page)
            vm.takeMusicPick(page.model)
    }
    Component {
        id: musicSearchPage
        AudioSearchView {}
    }

    ProfileDetailViewModel {
        id: vm
        userId: root.userId
        name: root.name
        page: root
        onChatRequested: (chatId, title) => root.openChat(chatId, title)
        onSearchRequested: (chatId, title) => root.openSearch(chatId, title)
        onMusicSearchRequested: query => root.openMusicSearch(query)
        onCallRequested: (userId, video) => root.startCall(userId, video)
        onMiniAppRequested: (botUserId, chatId, title) => root.openMiniApp(botUserId, chatId, title)
        onPhotosRequested: (fileIds, index) => root.openPhotos(fileIds, index)
    }
    Component.onCompleted: vm.load()

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }

    component RoundButton: Rectangle {
        id: round
        property string icon
        property string label
        signal clicked()
        width: 42
        height: 42
        radius: 21
        color: Qt.rgba(0, 0, 0, roundHover.hovered ? 0.34 : 0.22)
        Accessible.role: Accessible.Button
        Accessible.name: label
        AppIcon {
            anchors.centerIn: parent
            icon: round.icon
            size: 20
            color: "white"
        }
        HoverHandler { id: roundHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: round.clicked() }
    }

    Flickable {
        id: scroller
        anchors.top: parent.top
        anchors.bottom: bottomBar.top
        width: root.width
        contentHeight: content.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {}

        Column {
            id: content
            // Wide windows keep the cards at a readable width; the cover spans the window.
            width: Math.min(scroller.width, 720)
            x: (scroller.width - width) / 2
            spacing: 12

            // The cover, with the identity card over its lower edge.
            Item {
                width: parent.width
                height: cover.height + identity.height - 34

                Item {
                    id: cover
                    objectName: "profileCover"
                    x: -content.x
                    width: scroller.width
                    height: 232
                    clip: true
                    Rectangle {
                        anchors.fill: parent
                        gradient: Gradient {
                            GradientStop { position: 0; color: AppTheme.brandGradientTop }
                            GradientStop { position: 1; color: AppTheme.brandGradientBottom }
                        }
                    }
                    // The photo decoded tiny and stretched reads as a strong blur.
                    TDImage {
                        id: coverPhoto
                        anchors.fill: parent
                        visible: vm.photoFileId !== 0 && imageState.source.toString() !== ""
                        fileId: vm.photoFileId
                        cacheWidth: 24
                        cacheHeight: 24
                        cover: true
                    }
                    Rectangle {
                        anchors.fill: parent
                        visible: coverPhoto.visible
                        color: Qt.rgba(0, 0, 0, 0.18)
                    }
                }

                FrostedCard {
                    id: identity
                    objectName: "profileIdentity"
                    x: 12
                    y: cover.height - 34
                    width: parent.width - 24
                    radius: 28
                    height: Math.max(avatar.height, identityColumn.implicitHeight) + 36
                            + (bioPreview.visible ? bioPreview.height + 10 : 0)

                    PhotoAvatar {
                        id: avatar
                        objectName: "profileAvatar"
                        x: 18
                        y: 18
                        size: 80
                        name: vm.shownName
                        fileId: vm.photoFileId
                        Rectangle {
                            anchors.centerIn: parent
                            width: 88
                            height: 88
                            radius: 44
                            z: -1
                            color: AppColors.surface
                        }
                    }
                    Column {
                        id: identityColumn
                        x: avatar.x + avatar.width + 16
                        y: 18
                        width: identity.width - x - 16
                        spacing: 4
                        // The name, then the emoji status when there is one.
                        Row {
                            width: parent.width
                            spacing: 6
                            Text {
                                objectName: "profileName"
                                width: Math.min(implicitWidth, parent.width - (statusMark.visible ? statusMark.width + 6 : 0))
                                text: vm.shownName
                                textFormat: Text.PlainText
                                font.pixelSize: 24
                                font.weight: Font.DemiBold
                                color: AppColors.textPrimary
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Loader {
                                id: statusMark
                                objectName: "profileEmojiStatus"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: vm.emojiStatusId !== ""
                                active: visible
                                width: 24
                                height: 24
                                source: "qrc:/qt/qml/Vesk/Chat/Stickers/CustomEmojiView.qml"
                                onLoaded: {
                                    item.size = 24
                                    item.customEmojiKey = Qt.binding(() => vm.emojiStatusId)
                                }
                            }
                        }
                        Item {
                            width: parent.width
                            height: details.implicitHeight
                            visible: vm.showsPhoneToggle
                            Column {
                                id: details
                                width: parent.width - eye.width - 8
                                spacing: 2
                                Text {
                                    objectName: "profilePhone"
                                    visible: text.length > 0
                                    width: parent.width
                                    text: vm.phoneLine
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                    color: AppColors.textSecondary
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                Text {
                                    objectName: "profileIdLine"
                                    visible: text.length > 0
                                    width: parent.width
                                    text: vm.idLine
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                    color: AppColors.textSecondary
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                            }
                            AppIcon {
                                id: eye
                                objectName: "profilePhoneToggle"
                                anchors.right: parent.right
                                anchors.verticalCenter: details.verticalCenter
                                icon: vm.phoneHidden ? "lock" : "eye"
                                size: 18
                                color: AppColors.textTertiary
                                Accessible.role: Accessible.Button
                                Accessible.name: "phone"
                                HoverHandler { cursorShape: Qt.PointingHandCursor }
                                TapHandler { onTapped: vm.togglePhoneHidden() }
                            }
                        }
                        Row {
                            visible: vm.presenceText.length > 0
                            spacing: 6
                            width: parent.width
                            Rectangle {
                                visible: vm.online
                                anchors.verticalCenter: parent.verticalCenter
                                width: 7
                                height: 7
                                radius: 3.5
                                color: "#34C759"
                            }
                            Text {
                                objectName: "profilePresence"
                                width: parent.width - 13
                                text: vm.presenceText
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                color: vm.online ? "#34C759" : AppColors.textTertiary
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                    Text {
                        id: bioPreview
                        objectName: "profileBioPreview"
                        visible: vm.bio.length > 0
                        x: 18
                        y: Math.max(avatar.y + avatar.height, identityColumn.y + identityColumn.height) + 10
                        width: identity.width - 36
                        text: vm.bio
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        color: AppColors.textPrimary
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }

                RoundButton {
                    objectName: "profileBack"
                    visible: root.showBack
                    x: 18 - content.x
                    y: 4 + 8
                    icon: "back"
                    label: L10n.Strings.tr("chatInfoTitle")
                    onClicked: root.close()
                }
                RoundButton {
                    objectName: "profileShare"
                    x: scroller.width - content.x - width - 18
                    y: 4 + 8
                    icon: "share"
                    label: L10n.Strings.tr("profileDetailCardLinkCopied")
                    onClicked: vm.shareCard()
                }
            }

            Rectangle {
                objectName: "profileOpenApp"
                visible: vm.hasMainWebApp
                x: 12
                width: parent.width - 24
                height: 50
                radius: 17
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: AppTheme.brandGradientTop }
                    GradientStop { position: 1; color: AppTheme.brandGradientBottom }
                }
                Text {
                    anchors.centerIn: parent
                    text: L10n.Strings.tr("miniAppOpenApp")
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Accessible.role: Accessible.Button
                Accessible.name: L10n.Strings.tr("miniAppOpenApp")
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: vm.openMainMiniApp() }
            }

            FrostedCard {
                objectName: "profilePhotos"
                visible: vm.photoFileIds.length > 0
                x: 12
                width: parent.width - 24
                height: 48 + 78 + 14
                Row {
                    x: 16
                    y: 14
                    spacing: 6
                    Text {
                        text: L10n.Strings.tr("profileDetailFeaturedPhotos")
                        textFormat: Text.PlainText
                        font: AppTextStyle.live.bodyFont(600)
                        color: AppColors.textPrimary
                    }
                    Text {
                        text: vm.photoFileIds.length
                        textFormat: Text.PlainText
                        font: AppTextStyle.live.bodyFont()
                        color: AppColors.textTertiary
                    }
                }
                ListView {
                    objectName: "profilePhotoStrip"
                    x: 16
                    y: 48
                    width: parent.width - 32
                    height: 78
                    orientation: ListView.Horizontal
                    spacing: 8
                    clip: true
                    model: vm.photoFileIds
                    delegate: TDImage {
                        required property var modelData
                        required property int index
                        objectName: "profilePhotoTile"
                        width: 78
                        height: 78
                        fileId: modelData
                        borderRadius: 10
                        cover: true
                        showProgress: false
                        cacheWidth: 156
                        cacheHeight: 156
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: vm.openPhoto(index) }
                    }
                }
            }

            FrostedCard {
                objectName: "profileTools"
                x: 12
                width: parent.width - 24
                height: tools.implicitHeight
                Column {
                    id: tools
                    width: parent.width
                    MusicRow {
                        width: parent.width
                    }
                    InsetDivider { width: parent.width; indent: 46 }
                    SettingsRow {
                        objectName: "profileSearchRow"
                        height: 56
                        icon: "search"
                        label: "chatInfoSearchHistory"
                        detail: "profileDetailMediaFiles"
                        showChevron: true
                        onTapped: vm.openSearch()
                    }
                    InsetDivider { width: parent.width; indent: 46; visible: secretRow.visible }
                    SettingsRow {
                        id: secretRow
                        objectName: "profileSecretChatRow"
                        visible: !vm.isBot && !vm.isSelf && !vm.isDeleted
                        height: visible ? 56 : 0
                        icon: "lock"
                        label: "secretChatStart"
                        showChevron: true
                        tappable: !vm.busy
                        onTapped: vm.startSecretChat()
                    }
                    InsetDivider { width: parent.width; indent: 46; visible: blockRow.visible }
                    SettingsRow {
                        id: blockRow
                        objectName: "profileBlockRow"
                        visible: !vm.isSelf && !vm.isDeleted
                        height: visible ? 56 : 0
                        icon: "alert"
                        label: vm.isBlocked ? "privacyUnblock" : "messageActionBlock"
                        tappable: !vm.busy
                        onTapped: vm.toggleBlocked()
                    }
                }
            }

            FrostedCard {
                objectName: "profileInfo"
                visible: vm.infoRows.length > 0
                x: 12
                width: parent.width - 24
                height: infoColumn.implicitHeight
                Column {
                    id: infoColumn
                    width: parent.width
                    Repeater {
                        model: vm.infoRows
                        delegate: Item {
                            required property var modelData
                            required property int index
                            width: infoColumn.width
                            height: Math.max(52, value.implicitHeight + 28)
                            InsetDivider { visible: index > 0; width: parent.width; indent: 16 }
                            Text {
                                id: label
                                x: 16
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.label
                                textFormat: Text.PlainText
                                font.pixelSize: 16
                                color: AppColors.textPrimary
                            }
                            Text {
                                id: value
                                objectName: "profileInfoValue"
                                x: label.x + label.width + 16
                                width: parent.width - x - 16
                                anchors.verticalCenter: parent.verticalCenter
                                horizontalAlignment: Text.AlignRight
                                text: modelData.value
                                textFormat: Text.PlainText
                                font.pixelSize: 15
                                color: AppColors.textSecondary
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
        }
    }

    // The music row: its track plays and pauses here, with a progress line while it is the
    // player's; without a track a tap opens the audio search. The glyph is part of the row's
    // tap target.
    component MusicRow: Item {
        id: musicRow
        objectName: "profileMusicRow"
        height: vm.musicCurrent ? 66 : 56
        Accessible.role: Accessible.Button
        Accessible.name: L10n.Strings.tr("profileDetailMusic")

        Rectangle {
            anchors.fill: parent
            color: musicTap.pressed ? Qt.rgba(AppColors.textPrimary.r, AppColors.textPrimary.g,
                                              AppColors.textPrimary.b, 0.06) : "transparent"
            Behavior on color { ColorAnimation { duration: 90; easing.type: Easing.OutQuad } }
        }
        MouseArea {
            id: musicTap
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: vm.tapMusic()
        }
        AppIcon {
            id: musicGlyph
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            icon: "music"
            size: 22
            color: AppColors.textPrimary
        }
        Column {
            x: musicGlyph.x + musicGlyph.width + 12
            width: musicTrailing.x - x - 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Text {
                width: parent.width
                text: L10n.Strings.tr("profileDetailMusic")
                textFormat: Text.PlainText
                font.pixelSize: 16
                font.weight: Font.Medium
                color: AppColors.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Row {
                visible: vm.musicCurrent
                width: parent.width
                height: 16
                Slider {
                    id: musicSlider
                    objectName: "profileMusicSlider"
                    width: parent.width - musicTime.width
                    height: parent.height
                    padding: 0
                    from: 0
                    to: 1
                    value: vm.musicFraction
                    onMoved: vm.seekMusic(value)
                    onPressedChanged: if (!pressed) vm.seekMusic(value)
                    background: Item {
                        x: musicSlider.leftPadding
                        y: musicSlider.topPadding + musicSlider.availableHeight / 2 - height / 2
                        width: musicSlider.availableWidth
                        height: 2.5
                        Rectangle { anchors.fill: parent; radius: 1.25; color: AppColors.separator }
                        Rectangle {
                            width: musicSlider.visualPosition * parent.width
                            height: parent.height
                            radius: 1.25
                            color: AppTheme.brand
                        }
                    }
                    handle: Rectangle {
                        x: musicSlider.leftPadding + musicSlider.visualPosition * (musicSlider.availableWidth - width)
                        y: musicSlider.topPadding + musicSlider.availableHeight / 2 - height / 2
                        width: 8
                        height: 8
                        radius: 4
                        color: AppTheme.brand
                    }
                }
                Text {
                    id: musicTime
                    objectName: "profileMusicTime"
                    width: 70
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    text: vm.musicTimeText
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: AppColors.textSecondary
                }
            }
        }
        Row {
            id: musicTrailing
            x: musicRow.width - width - 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                objectName: "profileMusicTitle"
                width: Math.min(implicitWidth, root.width * 0.34)
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: vm.musicText
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: AppColors.textTertiary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item {
                width: 24
                height: 24
                anchors.verticalCenter: parent.verticalCenter
                Spinner {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    visible: vm.musicLoading
                }
                MediaGlyph {
                    objectName: "profileMusicPlay"
                    anchors.centerIn: parent
                    visible: !vm.musicLoading && vm.hasMusic
                    glyph: vm.musicPlaying ? "pause" : "play"
                    size: 18
                    color: AppTheme.brand
                }
                AppIcon {
                    anchors.centerIn: parent
                    visible: !vm.musicLoading && !vm.hasMusic
                    icon: "forward"
                    size: 17
                    color: AppColors.textTertiary
                }
            }
        }
    }

    component BarButton: Rectangle {
        id: barButton
        property string label
        property bool primary: false
        signal clicked()
        height: 50
        radius: 17
        color: primary ? AppTheme.brand : Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b, 0.12)
        opacity: enabled ? 1 : 0.5
        Accessible.role: Accessible.Button
        Accessible.name: label
        Text {
            anchors.centerIn: parent
            width: parent.width - 16
            horizontalAlignment: Text.AlignHCenter
            text: barButton.label
            textFormat: Text.PlainText
            color: barButton.primary ? "white" : AppTheme.brand
            font.pixelSize: 16
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: barButton.clicked() }
    }

    Rectangle {
        id: bottomBar
        objectName: "profileBottomBar"
        anchors.bottom: parent.bottom
        width: root.width
        height: 74
        color: AppColors.background
        Rectangle { width: parent.width; height: 1; color: AppColors.separator }
        Row {
            width: Math.min(parent.width, 720) - 32
            x: (parent.width - width) / 2
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            readonly property bool twoButtons: secondary.visible
            BarButton {
                id: secondary
                objectName: "profileSecondaryButton"
                visible: !vm.isBot && !vm.isDeleted
                width: (parent.width - 12) / 2
                label: L10n.Strings.tr(vm.isContact ? "profileDetailAudioVideoCall" : "profileDetailAddFriend")
                enabled: !vm.busy
                onClicked: vm.isContact ? callMenu.visible = true : vm.addToContacts()
            }
            BarButton {
                objectName: "profileSendMessage"
                primary: true
                width: parent.twoButtons ? (parent.width - 12) / 2 : parent.width
                label: L10n.Strings.tr("profileDetailSendMessage")
                enabled: vm.privateChatId !== 0
                onClicked: vm.openChat()
            }
        }
    }

    // The call choice: voice or video.
    Item {
        id: callMenu
        objectName: "profileCallMenu"
        anchors.fill: parent
        visible: false
        focus: visible
        Keys.onEscapePressed: visible = false
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.42)
            MouseArea { anchors.fill: parent; onClicked: callMenu.visible = false }
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            width: Math.min(root.width - 32, 420)
            height: choices.implicitHeight + 24
            radius: 18
            color: AppColors.surface
            Column {
                id: choices
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8
                DialogAction {
                    objectName: "profileVoiceCall"
                    width: parent.width
                    label: L10n.Strings.tr("composerVoiceCall")
                    onTapped: { callMenu.visible = false; vm.call(false) }
                }
                DialogAction {
                    objectName: "profileVideoCall"
                    width: parent.width
                    label: L10n.Strings.tr("composerVideoCall")
                    onTapped: { callMenu.visible = false; vm.call(true) }
                }
                DialogAction {
                    width: parent.width
                    primary: true
                    label: L10n.Strings.tr("countryPickerCancel")
                    onTapped: callMenu.visible = false
                }
            }
        }
    }
}
