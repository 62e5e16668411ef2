import QtQuick
import Vesk.App.Shell
import Vesk.Profile
import Vesk.ReadLater

// The side drawer's own profile panel, wired to the main tab view. The drawer makes it from
// its address at its first opening, so the start loads none of its views.
ProfileView {
    id: profilePanel
    // The main tab view, its opener registry and the drawer's controller, given when made.
    property Item shell: null
    property OpenerRegistry openers: null
    property QtObject drawerController: null
    accountStore: shell ? shell.accountStore : null
    auth: shell ? shell.auth : null
    onCloseRequested: drawerController.close()
    onOpenModule: module => shell.openProfileModule(profilePanel, module)
    onOpenMyProfile: shell.fromDrawer(() => openers.open(OpenerRegistry.Profile, shell,
                                                         [profilePanel.model.userId, profilePanel.model.name]))
    onOpenQrCode: shell.fromDrawer(() => openers.open(OpenerRegistry.QrCode, shell,
                                                      [profilePanel.model.avatarName, 0, false]))
    onOpenEditProfile: shell.fromDrawer(() => openers.open(OpenerRegistry.ProfileEditor, shell, []))
    onOpenSettings: shell.fromDrawer(() => openers.open(OpenerRegistry.Settings, shell, [""]))
    onOpenStatusPicker: statusId => openers.open(OpenerRegistry.EmojiStatusPicker, profilePanel, [statusId])
    readLaterUnread: ReadLater.unreadCount
}
