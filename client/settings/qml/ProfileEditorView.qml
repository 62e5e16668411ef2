import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The own profile: avatar, name, username, phone, birthday, bio and the two colours. Each
// row opens its editor; what the editor answers goes to TDLib at once through the model.
SettingsPage {
    id: root
    objectName: "profileEditorView"
    property ProfileEditorViewModel model: ProfileEditorViewModel {}
    // The picture the image editor is asked to crop; the shell's target reads it.
    property string avatarSource: ""

    title: "editProfileTitle"
    loading: root.model.loading
    Component.onCompleted: {
        root.model.page = root
        root.model.load()
    }

    // The image editor's answer (through the shell's target).
    function avatarEdited(path) {
        if (path && path.length > 0)
            root.model.setAvatar("file://" + path, false)
    }

    // Pushes a page of this component over this one and connects its answer.
    function pushEditor(file, properties, answered) {
        const view = root.StackView.view
        if (!view)
            return null
        const page = view.push(Qt.resolvedUrl(file), properties)
        if (page)
            page.saved.connect(answered)
        return page
    }
    function editName() {
        root.pushEditor("OneFieldEditorView.qml", {title: "editProfileChangeName", initialText: root.model.displayName,
                                                   hint: "loginFirstName", shell: root.shell},
                        text => root.model.saveName(text))
    }
    function editUsername() {
        root.pushEditor("OneFieldEditorView.qml", {title: "editProfileChangeUsername", initialText: root.model.username,
                                                   hint: "editProfileSetUsername", prefix: "@", plainKeys: true,
                                                   shell: root.shell},
                        text => root.model.saveUsername(text))
    }
    function editBio() {
        root.pushEditor("OneFieldEditorView.qml", {title: "editProfileChangeBio", initialText: root.model.bio,
                                                   hint: "editProfileBioPlaceholder", multiline: true, maxLength: 70,
                                                   shell: root.shell},
                        text => root.model.saveBio(text))
    }
    function editNameColor() {
        root.pushEditor("AccentColourPickerView.qml", {title: "editProfileNameColor",
                                                       initialIndex: root.model.accentColorId, allowNone: false,
                                                       hint: "editProfileNameColorDescription", shell: root.shell},
                        index => root.model.saveNameColor(index))
    }
    function editProfileColor() {
        root.pushEditor("AccentColourPickerView.qml", {title: "editProfileProfileColor",
                                                       initialIndex: root.model.profileAccentColorId, allowNone: true,
                                                       hint: "editProfileProfileColorDescription", shell: root.shell},
                        index => root.model.saveProfileColor(index))
    }
    function editBirthday() {
        const sheet = birthdaySheet.createObject(root, {day: root.model.birthDay, month: root.model.birthMonth,
                                                        year: root.model.birthYear,
                                                        canClear: root.model.birthDay > 0})
        if (!sheet)
            return
        sheet.chosen.connect((day, month, year) => root.model.saveBirthday(day, month, year))
        sheet.cleared.connect(() => root.model.clearBirthday())
        // The keys come back to the page, so that Escape then leaves it.
        sheet.closed.connect(() => root.forceActiveFocus())
        sheet.open()
    }
    function changeAvatar() {
        const sheet = avatarKindSheet.createObject(root)
        if (!sheet)
            return
        sheet.closed.connect(() => root.forceActiveFocus())
        sheet.open()
    }
    function stillPicked(url) {
        const picture = root.model.pictureForEditor(url)
        if (picture.length === 0)
            return
        root.avatarSource = picture
        if (root.shell)
            root.shell.targetRequested("avatar_editor", root)
    }

    Component {
        id: birthdaySheet
        ProfileBirthdaySheet {}
    }
    Component {
        id: avatarKindSheet
        Popup {
            id: kindSheet
            objectName: "avatarKindSheet"
            modal: true
            focus: true
            parent: Overlay.overlay
            width: parent ? Math.min(parent.width - 24, 420) : 360
            x: parent ? (parent.width - width) / 2 : 0
            y: parent ? parent.height - height - 12 : 0
            padding: 0
            Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.28) }
            onClosed: kindSheet.destroy()
            background: Rectangle {
                PopupPressGuard {}
                color: AppColors.background
                radius: 14
            }
            component KindTile: Item {
                id: tile
                property string icon: ""
                property string title: ""
                property string description: ""
                signal chosen()
                width: parent ? parent.width : 320
                height: 64
                Hoverable {
                    anchors.fill: parent
                    onTapped: tile.chosen()
                }
                Rectangle {
                    id: badge
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    height: 36
                    radius: 9
                    color: Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b, 0.14)
                    AppIcon {
                        anchors.centerIn: parent
                        icon: tile.icon
                        size: 20
                        color: AppTheme.brand
                    }
                }
                Column {
                    x: badge.x + badge.width + 12
                    width: parent.width - x - 40
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        width: parent.width
                        text: L10n.Strings.tr(tile.title)
                        font: AppTextStyle.live.bodyFont(600)
                        color: AppColors.textPrimary
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                    Text {
                        width: parent.width
                        text: L10n.Strings.tr(tile.description)
                        font: AppTextStyle.live.captionFont()
                        color: AppColors.textSecondary
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }
                AppIcon {
                    x: parent.width - 16 - width
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "forward"
                    size: 16
                    color: AppColors.textTertiary
                }
            }
            contentItem: Column {
                topPadding: 14
                bottomPadding: 8
                Text {
                    x: 16
                    width: parent.width - 32
                    text: L10n.Strings.tr("editProfileChooseAvatarType")
                    font: AppTextStyle.live.bodyFont(600)
                    color: AppColors.textPrimary
                    textFormat: Text.PlainText
                    bottomPadding: 6
                }
                KindTile {
                    objectName: "stillAvatarTile"
                    icon: "image"
                    title: "editProfileStaticAvatar"
                    description: "editProfileStaticAvatarDescription"
                    onChosen: {
                        kindSheet.close()
                        pictureDialog.open()
                    }
                }
                KindTile {
                    objectName: "animatedAvatarTile"
                    icon: "video"
                    title: "editProfileAnimatedAvatar"
                    description: "editProfileAnimatedAvatarDescription"
                    onChosen: {
                        kindSheet.close()
                        videoDialog.open()
                    }
                }
            }
        }
    }
    FileDialog {
        id: pictureDialog
        nameFilters: ["Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"]
        onAccepted: root.stillPicked(selectedFile)
        onRejected: root.forceActiveFocus()
    }
    FileDialog {
        id: videoDialog
        nameFilters: ["Videos (*.mp4 *.mov *.webm *.mkv)"]
        onAccepted: root.model.setAvatar(selectedFile, true)
        onRejected: root.forceActiveFocus()
    }

    Column {
        objectName: "avatarBlock"
        width: parent ? parent.width : 320
        spacing: 8
        PhotoAvatar {
            objectName: "profileAvatar"
            anchors.horizontalCenter: parent.horizontalCenter
            size: 88
            name: root.model.displayName
            fileId: root.model.photoFileId
            miniThumbnail: root.model.photoMiniThumbnail
            opacity: root.model.uploading ? 0.5 : 1
            TapHandler { onTapped: root.changeAvatar() }
        }
        Text {
            objectName: "changeAvatar"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.Strings.tr("editProfileChangeAvatar")
            font: AppTextStyle.live.bodyFont()
            color: AppTheme.brand
            textFormat: Text.PlainText
            TapHandler { onTapped: root.changeAvatar() }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
    SettingsCard {
        width: parent ? parent.width : 320
        ProfileFieldRow {
            objectName: "nameRow"
            label: "loginFirstName"
            value: root.model.displayName.length > 0 ? root.model.displayName : L10n.Strings.tr("editProfileTapToSet")
            faded: root.model.displayName.length === 0
            onTapped: root.editName()
        }
        InsetDivider { indent: 16 }
        ProfileFieldRow {
            objectName: "usernameRow"
            label: "editProfileUsername"
            value: root.model.username.length > 0 ? "@" + root.model.username
                                                 : L10n.Strings.tr("editProfileUsernameUnsetHandle")
            onTapped: root.editUsername()
        }
        InsetDivider { indent: 16 }
        ProfileFieldRow {
            objectName: "phoneRow"
            label: "editProfilePhone"
            value: root.model.phoneText.length > 0 ? root.model.phoneText : L10n.Strings.tr("editProfileNotBound")
            readOnly: true
        }
    }
    SettingsCard {
        width: parent ? parent.width : 320
        ProfileFieldRow {
            objectName: "birthdayRow"
            label: "profileDetailBirthday"
            value: root.model.birthdayText
            faded: root.model.birthDay === 0
            onTapped: root.editBirthday()
        }
        InsetDivider { indent: 16 }
        ProfileFieldRow {
            objectName: "bioRow"
            label: "editProfileBio"
            value: root.model.bio.length > 0 ? root.model.bio : L10n.Strings.tr("editProfileTapToFillBio")
            faded: root.model.bio.length === 0
            onTapped: root.editBio()
        }
    }
    SettingsCard {
        width: parent ? parent.width : 320
        ProfileFieldRow {
            objectName: "nameColourRow"
            label: "editProfileNameColor"
            colourRow: true
            colour: root.model.nameColour
            onTapped: root.editNameColor()
        }
        InsetDivider { indent: 16 }
        ProfileFieldRow {
            objectName: "profileColourRow"
            label: "editProfileProfileColor"
            colourRow: true
            colour: root.model.profileColour
            onTapped: root.editProfileColor()
        }
    }
}
