import QtQuick
import Vesk.Auth

// The backup list as the sign-in screen opens it: restorable backups only, closed once one
// is restored.
AccountBackupView {
    id: page
    required property LoginViewModel loginModel

    model: AccountBackupViewModel {
        showManagement: false
        closeAfterRestore: true
        returnsTrueOnBack: true
        restorableOnly: true
        authManager: page.loginModel.auth
        accountStore: page.loginModel.accountStore
    }
}
