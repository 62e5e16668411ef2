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
    // In the split layout these open in the Messages detail pane, which needs no back
    // button for the QR code.
    onOpenMyProfile: shell.fromDrawer(context => openers.open(OpenerRegistry.Profile, context,
                                                              [profilePanel.model.userId, profilePanel.model.name]))
    onOpenQrCode: shell.fromDrawer(context => openers.open(OpenerRegistry.QrCode, context,
                                                           [profilePanel.model.avatarName, 0, false, !shell.split]))
    onOpenEditProfile: shell.fromDrawer(context => openers.open(OpenerRegistry.ProfileEditor, context, []))
    onOpenSettings: shell.fromDrawer(context => openers.open(OpenerRegistry.Settings, context, [""]))
    onOpenStatusPicker: statusId => openers.open(OpenerRegistry.EmojiStatusPicker, profilePanel, [statusId])
    readLaterUnread: ReadLater.unreadCount
}
