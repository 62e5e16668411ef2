import QtQuick
import Vesk.Auth

// The backup list as the privacy settings open it: every backup, with the backup switch,
// back up now, the session copy and the import.
AccountBackupView {
    id: page
    // The main tab view's account store and sign-in manager, for restores.
    property AuthManager auth: null
    property AccountStore accountStore: null

    model: AccountBackupViewModel {
        showManagement: true
        closeAfterRestore: false
        returnsTrueOnBack: false
        restorableOnly: false
        authManager: page.auth
        accountStore: page.accountStore
    }
}
